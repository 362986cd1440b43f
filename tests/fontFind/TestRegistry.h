#pragma once

#include "FontRegistry.h"
#include "GetNameValue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// A registry of chosen values that records how it is read: the keys opened,
// how many are open now and the value indices asked for.
class TestRegistry : public FontRegistry {
public:
    std::map<std::string, std::vector<FontRegistryValue>> keys;
    int opens = 0;
    int openKeys = 0;
    std::vector<std::uint32_t> reads;

    std::unique_ptr<FontRegistryKey> openKey(RegistryRoot, const std::string& path) override
    {
        ++opens;
        const auto it = keys.find(path);
        if (it == keys.end())
            return nullptr;
        return std::make_unique<Key>(*this, it->second);
    }

private:
    class Key : public FontRegistryKey {
    public:
        Key(TestRegistry& registry, const std::vector<FontRegistryValue>& values)
            : m_registry(registry), m_values(values)
        {
            ++m_registry.openKeys;
        }
        ~Key() override { --m_registry.openKeys; }

        bool value(std::uint32_t index, FontRegistryValue& value) const override
        {
            m_registry.reads.push_back(index);
            if (index >= m_values.size())
                return false;
            value = m_values[index];
            return true;
        }

    private:
        TestRegistry& m_registry;
        std::vector<FontRegistryValue> m_values;
    };
};

// Installs a TestRegistry as the registry the lookup reads, for one test.
class WithTestRegistry : public ::testing::Test {
protected:
    void SetUp() override { SetFontRegistry(&registry); }
    void TearDown() override
    {
        // A failed test may leave the key open; it must not outlive registry.
        GetNextNameValue(RegistryRoot::LocalMachine, nullptr, nullptr, nullptr);
        SetFontRegistry(nullptr);
    }

    void setFontsKey(std::vector<FontRegistryValue> values) { registry.keys[kFontsKey] = std::move(values); }

    TestRegistry registry;
};
