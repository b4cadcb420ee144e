// libcurl linked statically (HTTP only, no TLS); see curl_api.h. There is no
// shared library to open, so `library` only names the table in messages.
#include "platform/curl_api.h"

#include <mutex>

namespace trellan {

Result<const CurlApi*> curl_api(const std::string& library)
{
    (void)library;
    static std::once_flag once;
    static CurlApi api;
    std::call_once(once, [] {
        api.global_init = &::curl_global_init;
        api.easy_init = &::curl_easy_init;
        api.easy_setopt = &::curl_easy_setopt;
        api.easy_perform = &::curl_easy_perform;
        api.easy_getinfo = &::curl_easy_getinfo;
        api.easy_cleanup = &::curl_easy_cleanup;
        api.easy_strerror = &::curl_easy_strerror;
        api.slist_append = &::curl_slist_append;
        api.slist_free_all = &::curl_slist_free_all;
        api.multi_init = &::curl_multi_init;
        api.multi_add_handle = &::curl_multi_add_handle;
        api.multi_remove_handle = &::curl_multi_remove_handle;
        api.multi_perform = &::curl_multi_perform;
        api.multi_poll = &::curl_multi_poll;
        api.multi_info_read = &::curl_multi_info_read;
        api.multi_cleanup = &::curl_multi_cleanup;
        // Starts Winsock for the whole program, once.
        api.init_code = ::curl_global_init(CURL_GLOBAL_DEFAULT);
    });
    return &api;
}

} // namespace trellan
