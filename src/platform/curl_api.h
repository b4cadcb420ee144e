// The libcurl functions the HTTP client calls, as a table: on Linux libcurl is
// opened on the first request (linked, it and the TLS, Kerberos, LDAP and SSH
// libraries it needs would be mapped at every start, for a version check that
// is off by default); on Windows it is linked statically and the table holds
// its functions directly.
#pragma once

#include <curl/curl.h>

#include <string>
#include <type_traits>

#include "common/result.h"

namespace trellan {

struct CurlApi {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    // A cancellable request runs through a multi handle, whose wait can be
    // kept short in every phase of the transfer.
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
    // What curl_global_init answered, once, when the library was opened.
    CURLcode init_code = CURLE_OK;
};

// The pointers must match the header's declarations, or a call through them
// would pass its arguments wrongly without any compiler message.
static_assert(std::is_same_v<decltype(CurlApi::global_init), decltype(&::curl_global_init)>);
static_assert(std::is_same_v<decltype(CurlApi::easy_init), decltype(&::curl_easy_init)>);
static_assert(std::is_same_v<decltype(CurlApi::easy_setopt), decltype(&::curl_easy_setopt)>);
static_assert(std::is_same_v<decltype(CurlApi::easy_perform), decltype(&::curl_easy_perform)>);
static_assert(std::is_same_v<decltype(CurlApi::easy_getinfo), decltype(&::curl_easy_getinfo)>);
static_assert(std::is_same_v<decltype(CurlApi::easy_cleanup), decltype(&::curl_easy_cleanup)>);
static_assert(std::is_same_v<decltype(CurlApi::easy_strerror), decltype(&::curl_easy_strerror)>);
static_assert(std::is_same_v<decltype(CurlApi::slist_append), decltype(&::curl_slist_append)>);
static_assert(std::is_same_v<decltype(CurlApi::slist_free_all), decltype(&::curl_slist_free_all)>);
static_assert(std::is_same_v<decltype(CurlApi::multi_init), decltype(&::curl_multi_init)>);
static_assert(
    std::is_same_v<decltype(CurlApi::multi_add_handle), decltype(&::curl_multi_add_handle)>);
static_assert(
    std::is_same_v<decltype(CurlApi::multi_remove_handle), decltype(&::curl_multi_remove_handle)>);
static_assert(std::is_same_v<decltype(CurlApi::multi_perform), decltype(&::curl_multi_perform)>);
static_assert(std::is_same_v<decltype(CurlApi::multi_poll), decltype(&::curl_multi_poll)>);
static_assert(
    std::is_same_v<decltype(CurlApi::multi_info_read), decltype(&::curl_multi_info_read)>);
static_assert(std::is_same_v<decltype(CurlApi::multi_cleanup), decltype(&::curl_multi_cleanup)>);

// The table for `library` (HttpOptions::curl_library), made once and kept for
// the life of the program. Fails with "libcurl (<name>) is not available:
// <reason>" when it cannot be had; a later call tries again.
Result<const CurlApi*> curl_api(const std::string& library);

} // namespace trellan
