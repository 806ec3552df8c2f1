// libcurl loaded at its first call. Linked at start, libcurl brings some forty
// libraries (TLS, HTTP/2, IDN, LDAP, Kerberos...) that the dynamic loader maps
// and relocates before main: most of the start of a listing that never goes to
// the network. The client calls libcurl's functions as declared in its header;
// these definitions of them open the library once and pass each call on.
//
// When the library cannot be opened the handles are null and the codes are
// failures, which the client reports as for any client it cannot create.
#include <curl/curl.h>
#include <dlfcn.h>
// The header may wrap these two in macros; here they are defined.
#undef curl_easy_setopt
#undef curl_easy_getinfo

#include <cstdarg>
#include <mutex>

#ifndef QV_CURL_SONAME
#error "QV_CURL_SONAME names the shared libcurl the build was configured with"
#endif

namespace {

// Every function the client uses, resolved together: a library missing one of
// them is treated as missing.
struct CurlCalls {
  CURLcode (*globalInit)(long);
  CURL* (*easyInit)();
  void (*easyCleanup)(CURL*);
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easyPause)(CURL*, int);
  const char* (*easyStrerror)(CURLcode);
  CURLM* (*multiInit)();
  CURLMcode (*multiAddHandle)(CURLM*, CURL*);
  CURLMcode (*multiRemoveHandle)(CURLM*, CURL*);
  CURLMcode (*multiCleanup)(CURLM*);
  CURLMcode (*multiPerform)(CURLM*, int*);
  CURLMsg* (*multiInfoRead)(CURLM*, int*);
  CURLMcode (*multiPoll)(CURLM*, struct curl_waitfd[], unsigned int, int, int*);
  CURLMcode (*multiWakeup)(CURLM*);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
};

template <typename F>
bool resolve(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(library, name));
  return into != nullptr;
}

bool resolveAll(void* library, CurlCalls& c) {
  return resolve(library, "curl_global_init", c.globalInit) && resolve(library, "curl_easy_init", c.easyInit) &&
         resolve(library, "curl_easy_cleanup", c.easyCleanup) && resolve(library, "curl_easy_setopt", c.easySetopt) &&
         resolve(library, "curl_easy_getinfo", c.easyGetinfo) && resolve(library, "curl_easy_pause", c.easyPause) &&
         resolve(library, "curl_easy_strerror", c.easyStrerror) && resolve(library, "curl_multi_init", c.multiInit) &&
         resolve(library, "curl_multi_add_handle", c.multiAddHandle) &&
         resolve(library, "curl_multi_remove_handle", c.multiRemoveHandle) &&
         resolve(library, "curl_multi_cleanup", c.multiCleanup) &&
         resolve(library, "curl_multi_perform", c.multiPerform) &&
         resolve(library, "curl_multi_info_read", c.multiInfoRead) &&
         resolve(library, "curl_multi_poll", c.multiPoll) && resolve(library, "curl_multi_wakeup", c.multiWakeup) &&
         resolve(library, "curl_slist_append", c.slistAppend) &&
         resolve(library, "curl_slist_free_all", c.slistFreeAll);
}

// The calls, or null when the library or one of its functions is missing.
// The library stays open for the life of the process.
const CurlCalls* curl() {
  static CurlCalls calls;
  static const CurlCalls* loaded = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen(QV_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr && resolveAll(library, calls)) {
      loaded = &calls;
    }
  });
  return loaded;
}

// A variable argument of curl_easy_setopt as its option's type says: the
// option numbers are grouped by the type of their argument.
CURLcode setWithArgument(CURL* easy, CURLoption option, va_list args) {
  const CurlCalls* c = curl();
  if (c == nullptr) {
    return CURLE_FAILED_INIT;
  }
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    return c->easySetopt(easy, option, va_arg(args, long));
  }
  if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    return c->easySetopt(easy, option, va_arg(args, void*));
  }
  if (option < CURLOPTTYPE_OFF_T) {
    return c->easySetopt(easy, option, va_arg(args, void (*)()));
  }
  if (option < CURLOPTTYPE_BLOB) {
    return c->easySetopt(easy, option, va_arg(args, curl_off_t));
  }
  return c->easySetopt(easy, option, va_arg(args, void*));
}

}  // namespace

// The two variadic functions are defined with the parameters libcurl declares,
// an enum before the arguments, as libcurl itself defines them; clang warns
// of that form.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
  const CurlCalls* c = curl();
  return c ? c->globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  const CurlCalls* c = curl();
  return c ? c->easyInit() : nullptr;
}

void curl_easy_cleanup(CURL* easy) {
  if (const CurlCalls* c = curl(); c && easy) {
    c->easyCleanup(easy);
  }
}

CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
  va_list args;
  va_start(args, option);
  const CURLcode code = setWithArgument(easy, option, args);
  va_end(args);
  return code;
}

// Every information the client asks for is written through a pointer.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
  const CurlCalls* c = curl();
  if (c == nullptr) {
    return CURLE_FAILED_INIT;
  }
  va_list args;
  va_start(args, info);
  void* into = va_arg(args, void*);
  va_end(args);
  return c->easyGetinfo(easy, info, into);
}

CURLcode curl_easy_pause(CURL* easy, int bitmask) {
  const CurlCalls* c = curl();
  return c ? c->easyPause(easy, bitmask) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
  const CurlCalls* c = curl();
  return c ? c->easyStrerror(code) : "libcurl (" QV_CURL_SONAME ") could not be loaded";
}

CURLM* curl_multi_init() {
  const CurlCalls* c = curl();
  return c ? c->multiInit() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  const CurlCalls* c = curl();
  return c ? c->multiAddHandle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
  const CurlCalls* c = curl();
  return c ? c->multiRemoveHandle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  const CurlCalls* c = curl();
  return c ? c->multiCleanup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  const CurlCalls* c = curl();
  return c ? c->multiPerform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  const CurlCalls* c = curl();
  return c ? c->multiInfoRead(multi, queued) : nullptr;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs, int* ready) {
  const CurlCalls* c = curl();
  return c ? c->multiPoll(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
  const CurlCalls* c = curl();
  return c ? c->multiWakeup(multi) : CURLM_INTERNAL_ERROR;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const CurlCalls* c = curl();
  return c ? c->slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (const CurlCalls* c = curl(); c && list) {
    c->slistFreeAll(list);
  }
}

}  // extern "C"
