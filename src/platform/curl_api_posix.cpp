// libcurl opened with dlopen on the first request; see curl_api.h.
#include "platform/curl_api.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace trellan {
namespace {

std::string not_available(const std::string& library, const char* reason)
{
    return "libcurl (" + library + ") is not available: " + (reason ? reason : "unknown reason");
}

template <typename Fn>
bool resolve(void* handle, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(::dlsym(handle, name));
    return fn != nullptr;
}

Result<const CurlApi*> open_curl(const std::string& library)
{
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return Error{not_available(library, ::dlerror())};

    auto api = std::make_unique<CurlApi>();
    const bool complete = resolve(handle, "curl_global_init", api->global_init) &&
                          resolve(handle, "curl_easy_init", api->easy_init) &&
                          resolve(handle, "curl_easy_setopt", api->easy_setopt) &&
                          resolve(handle, "curl_easy_perform", api->easy_perform) &&
                          resolve(handle, "curl_easy_getinfo", api->easy_getinfo) &&
                          resolve(handle, "curl_easy_cleanup", api->easy_cleanup) &&
                          resolve(handle, "curl_easy_strerror", api->easy_strerror) &&
                          resolve(handle, "curl_slist_append", api->slist_append) &&
                          resolve(handle, "curl_slist_free_all", api->slist_free_all) &&
                          resolve(handle, "curl_multi_init", api->multi_init) &&
                          resolve(handle, "curl_multi_add_handle", api->multi_add_handle) &&
                          resolve(handle, "curl_multi_remove_handle", api->multi_remove_handle) &&
                          resolve(handle, "curl_multi_perform", api->multi_perform) &&
                          resolve(handle, "curl_multi_poll", api->multi_poll) &&
                          resolve(handle, "curl_multi_info_read", api->multi_info_read) &&
                          resolve(handle, "curl_multi_cleanup", api->multi_cleanup);
    if (!complete) {
        const std::string reason = not_available(library, ::dlerror());
        ::dlclose(handle);
        return Error{reason};
    }
    // curl_global_init is not thread-safe in every libcurl build; the caller
    // holds the loader's lock, so it runs once and alone.
    api->init_code = api->global_init(CURL_GLOBAL_DEFAULT);
    return api.release();
}

} // namespace

// The opened library for `library`, opened once and kept for the life of the
// program (a loaded libcurl is never closed: its TLS library registers exit
// handlers). A library that could not be opened is tried again next time, so
// one installed while the program runs is found.
Result<const CurlApi*> curl_api(const std::string& library)
{
    static std::mutex lock;
    // The table owns the function tables, so nothing is left allocated at
    // exit; the library handles themselves stay open.
    static std::map<std::string, std::unique_ptr<const CurlApi>> opened;
    const std::lock_guard guard(lock);
    if (const auto it = opened.find(library); it != opened.end())
        return it->second.get();
    auto api = open_curl(library);
    if (api)
        opened.emplace(library, std::unique_ptr<const CurlApi>(*api));
    return api;
}

} // namespace trellan
