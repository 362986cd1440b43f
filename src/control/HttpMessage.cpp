/*
 * Turns replies into the bytes sent and finds request headers by name; reasonPhrase gives the
 * status line its text.
 */
#include "HttpMessage.h"

namespace {

const char* reasonPhrase(int status)
{
    // Any status not listed here still gets a status line, with "Error" as its reason.
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

}

QByteArray HttpRequest::value(const QByteArray& name) const
{
    // A linear scan where the first match wins; an absent header and an empty one both give an
    // empty result.
    for (const auto& [key, content] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return content;
    }
    return {};
}

HttpReply HttpReply::Problem(int status, const std::string& line)
{
    return {status, "text/plain; charset=utf-8", QByteArray::fromStdString(line + "\n"), {}};
}

QByteArray HttpReply::bytes(bool close) const
{
    // Problem(404, "x") gives "HTTP/1.1 404 Not Found", a text/plain Content-Type, Content-Length
    // 2, the caller's headers, then Connection: close when asked, a blank line and the body.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonPhrase(status) + "\r\n";
    if (!mime.isEmpty())
        out += "Content-Type: " + mime + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    return out + "\r\n" + body;
}
