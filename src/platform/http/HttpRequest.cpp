/*
 * Builds GET, form POST and JSON POST requests. Form fields go through formEncode(), which escapes
 * names and values so that the & and = it adds itself are the only bare ones.
 */
#include "platform/http/HttpRequest.h"

namespace platform {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Works on bytes, not characters: + (0x2B) becomes %2B, a space %20, and the UTF-8 pair C3 A9
// becomes %C3%A9.
void appendEscaped(std::string& out, const std::string& text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    // Unsigned, as a negative char would index before the start of kHex.
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

} // namespace

std::string formEncode(const HttpRequest::Fields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Even an empty name leaves its =, so OUT is empty only before the first pair: a=1 and b=x
        // y give a=1&b=x%20y.
        if (!out.empty()) {
            out += '&';
        }
        appendEscaped(out, name);
        out += '=';
        appendEscaped(out, value);
    }
    return out;
}

HttpRequest HttpRequest::get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::postForm(std::string url, const Fields& fields) {
    HttpRequest request;
    request.method = Method::Post;
    request.url = std::move(url);
    request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    request.body = formEncode(fields);
    return request;
}

HttpRequest HttpRequest::postJson(std::string url, std::string json) {
    HttpRequest request;
    request.method = Method::Post;
    request.url = std::move(url);
    request.headers.push_back("Content-Type: application/json");
    request.body = std::move(json);
    return request;
}

} // namespace platform
