/*
 * Walks a JSON text with nlohmann's SAX interface to find the first key repeated within one
 * object. KeyWalk keeps a stack of open objects and arrays. Each object remembers its keys and the
 * key being read, and each array counts the items it has finished. On a repeat, the stack is
 * turned into a path and parsing stops.
 */
#include "DuplicateKey.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace {

// Walks the text's events, keeping the keys seen in each open object and
// the path to where the reader is.
class KeyWalk : public nlohmann::json_sax<nlohmann::json> {
public:
    // Stays empty unless a repeated key was found.
    std::string duplicate;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }

    bool start_object(std::size_t) override
    {
        m_open.push_back({true, {}, std::string(), 0});
        return true;
    }
    bool key(string_t& name) override
    {
        Open& object = m_open.back();
        // Returning false stops the parse, so only the first repeat is recorded.
        if (!object.keys.insert(name).second) {
            duplicate = path(name);
            return false;
        }
        object.current = name;
        return true;
    }
    bool end_object() override { return end(); }
    bool start_array(std::size_t) override
    {
        m_open.push_back({false, {}, std::string(), 0});
        return true;
    }
    bool end_array() override { return end(); }
    // Malformed JSON stops the walk and leaves duplicate empty.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Open {
        bool object;
        std::set<std::string> keys;
        std::string current;
        std::size_t items;
    };

    // A value ends an array's item; an object's member ends with its key's value.
    bool value()
    {
        // Only arrays count items, so that path() can give the current item's index.
        if (!m_open.empty() && !m_open.back().object)
            ++m_open.back().items;
        return true;
    }
    bool end()
    {
        // A closed container is one finished value of its parent array.
        m_open.pop_back();
        return value();
    }
    std::string path(const std::string& last) const
    {
        std::string out;
        // The innermost entry is the object holding the repeat, and its key is passed in as last.
        // So {"texts":[{},{"file":1,"file":2}]} gives "texts" + "[1]" + ".file".
        for (const Open& open : m_open) {
            if (&open == &m_open.back())
                break;
            if (open.object)
                out += (out.empty() ? "" : ".") + open.current;
            else
                out += "[" + std::to_string(open.items) + "]";
        }
        return out + (out.empty() ? "" : ".") + last;
    }

    std::vector<Open> m_open;
};

}

std::string FirstDuplicateKey(const std::string& text)
{
    KeyWalk walk;
    // The result comes from the walk's own state; sax_parse's return value is not used.
    nlohmann::json::sax_parse(text, &walk, nlohmann::json::input_format_t::json, false);
    return walk.duplicate;
}
