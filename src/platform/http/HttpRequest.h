#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One HTTP request as the game sends it. Only http and https URLs are fetched; redirects are
// not followed.
struct HttpRequest {
    enum class Method { Get, Post };
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    Method method = Method::Get;
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    std::string body;
    std::chrono::milliseconds timeout = kDefaultTimeout; // the whole exchange, connection included

    static HttpRequest get(std::string url);
    // A POST of FIELDS in order in the form encoding (UTF-8, all but A-Z a-z 0-9 - . _ ~
    // percent-escaped, so Base64's + / = travel escaped).
    static HttpRequest postForm(std::string url, const Fields& fields);
    // A POST of a JSON text, Content-Type application/json.
    static HttpRequest postJson(std::string url, std::string json);
};

std::string formEncode(const HttpRequest::Fields& fields);

} // namespace platform
