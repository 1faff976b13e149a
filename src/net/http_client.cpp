/*
 * Runs each HTTP exchange on libcurl handles of its own, with OpenSSL checking servers against the
 * program's roots. http_stream checks the URL, sets up an easy handle and drives it on a private
 * multi handle; the callbacks fill an Exchange, which http_stream reads afterwards to tell an
 * answer from an error. http_send sits on top and collects the body in memory. Calls share the
 * quit signal, the cached trust stores and the one-time initialisation. The head is handed on
 * before body bytes, and failures are sorted by whether that has happened.
 */
#include "net/http_client.hpp"

#include "net/trust_anchors.hpp"
#include "net/url.hpp"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

// g++ 12 reports moves of std::optional members inside std::expected as
// possibly uninitialised (a known false positive of that release).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vaxel::net {
namespace {

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlTextDeleter {
    void operator()(char* p) const { curl_free(p); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// Global initialisation has to come before other libcurl use and is not thread-safe in every build
// of the library; concurrent first callers wait here until it is done.
void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Line ends are cut at the back only, where header lines carry their CRLF. A line of just "\r\n"
// thus becomes empty, which on_header_line takes as the end of a head.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The URL as the client will send it (normalised), or a builder error.
std::expected<std::string, HttpError> checked_url(const std::string& input) {
    UrlPtr url(curl_url());
    if (!url) return std::unexpected(HttpError{HttpError::Kind::Builder, std::nullopt, {"out of memory"}});
    // Without flags libcurl does not guess a scheme, so an address that lacks one is an error
    // here.
    if (CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, input.c_str(), 0); rc != CURLUE_OK) {
        return std::unexpected(HttpError{HttpError::Kind::Builder, std::nullopt, {curl_url_strerror(rc)}});
    }
    char* raw = nullptr;
    curl_url_get(url.get(), CURLUPART_URL, &raw, 0);
    CurlText full(raw);
    std::string normalised = full ? std::string(full.get()) : input;

    curl_url_get(url.get(), CURLUPART_SCHEME, &raw, 0);
    CurlText scheme(raw);
    std::string_view scheme_text = scheme ? std::string_view(scheme.get()) : std::string_view();
    if (scheme_text != "http" && scheme_text != "https") {
        return std::unexpected(HttpError{HttpError::Kind::Builder, normalised, {"URL scheme is not allowed"}});
    }
    raw = nullptr;
    CURLUcode host_rc = curl_url_get(url.get(), CURLUPART_HOST, &raw, 0);
    CurlText host(raw);
    if (host_rc != CURLUE_OK || !host || host.get()[0] == '\0') {
        return std::unexpected(HttpError{HttpError::Kind::Builder, normalised, {"empty host"}});
    }
    return normalised;
}

// Where libcurl goes when it follows `location` from `base`.
struct RedirectTarget {
    std::string url;
    std::string scheme;
    std::string host;
};

// Setting a relative address on a handle that already holds one resolves it against that one: from
// a base path "/x/y", the location "z" gives "/x/z".
std::optional<RedirectTarget> redirect_target(const std::string& base, std::string_view location) {
    UrlPtr url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // The flags libcurl itself resolves a Location with.
    const std::string target(location);
    if (curl_url_set(url.get(), CURLUPART_URL, target.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return std::nullopt;
    RedirectTarget out;
    for (auto [part, text] : {std::pair{CURLUPART_URL, &out.url}, {CURLUPART_SCHEME, &out.scheme}, {CURLUPART_HOST, &out.host}}) {
        char* raw = nullptr;
        const CURLUcode rc = curl_url_get(url.get(), part, &raw, 0);
        CurlText held(raw);
        if (rc != CURLUE_OK) return std::nullopt;
        *text = held.get();
    }
    return out;
}

// Ends every exchange when the program quits (stop_all_requests).
std::stop_source& quitting() {
    static std::stop_source source;
    return source;
}

// Either the caller's own token or the program-wide signal ends an exchange.
bool stop_requested(const HttpRequest& request) { return request.stop.stop_requested() || quitting().stop_requested(); }

// State shared with libcurl's callbacks during one exchange.
struct Exchange {
    // Both are borrowed, so the caller's request and handlers must outlive the exchange.
    const HttpRequest& request;
    const HttpStreamHandlers& handlers;

    // The head being read; a redirect or an interim (1xx) head is replaced by the next.
    int reading_status = 0;
    HttpHeaders reading_headers;

    // Set once the final head is handed on; from then on http_stream returns an outcome, where
    // before it would return an error.
    bool head_done = false;
    int status = 0;
    HttpHeaders headers;
    bool stopped = false;  // a callback asked to stop
    bool upload_failed = false;
    bool redirect_refused = false;
    // Borrowed from the cache in trust_store, not freed here.
    X509_STORE* trust = nullptr;
    CURL* handle = nullptr;
    // The TLS connection that carried the latest head, and whether the server
    // sent its close-down (close_notify) on it: no other connection vouches
    // for the end of the answer's body.
    const SSL* answer_connection = nullptr;
    bool answer_closed_down = false;
    std::string current_url;  // the address whose answer is being read
    // A value no real count reaches, so the first progress call reports even 0 bytes sent.
    std::uint64_t last_upload_reported = UINT64_MAX;

    bool stop_requested() const { return vaxel::net::stop_requested(request); }

    // Runs at the end of every head, redirects and interim ones included, because the next head
    // may come over another connection. The flag is cleared since an earlier close-down says
    // nothing about the answer now starting.
    void note_answer_connection() {
        curl_tlssessioninfo* tls = nullptr;
        const bool known = curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK && tls &&
                           tls->backend == CURLSSLBACKEND_OPENSSL;
        answer_connection = known ? static_cast<const SSL*>(tls->internals) : nullptr;
        answer_closed_down = false;
    }

    // Sets head_done before calling the handler, so a handler that stops here still gets an
    // outcome with status and headers. stopped lets http_stream tell this wish from a real
    // failure, as libcurl reports an error code for both.
    bool deliver_head() {
        head_done = true;
        status = reading_status;
        headers = std::move(reading_headers);
        reading_headers.clear();
        if (handlers.on_head && !handlers.on_head(status, headers)) {
            stopped = true;
            return false;
        }
        return true;
    }

    // Needs a Location too: a 304 without one is the answer itself, as is any 3xx when redirects
    // are not followed.
    bool is_followed_redirect() const {
        if (!request.follow_redirects || reading_status < 300 || reading_status >= 400) return false;
        return find_header(reading_headers, "location").has_value();
    }

    // Checks the target of a redirect about to be followed, read as libcurl
    // will read it; false refuses it.
    bool accept_redirect() {
        // The header is present because is_followed_redirect has just found it; call this only
        // after that check.
        auto target = redirect_target(current_url, *find_header(reading_headers, "location"));
        if (!target) return true;  // libcurl refuses it itself
        if (request.http_redirects_loopback_only && target->scheme == "http" && !is_loopback_host(target->host)) {
            redirect_refused = true;
            return false;
        }
        // The next Location is resolved against this hop, not the first address. The last value
        // also decides whether the TLS close-down is checked.
        current_url = std::move(target->url);
        return true;
    }
};

// libcurl passes one complete header line per call, not null-terminated. Returning anything but
// the line's length makes it abort the transfer, which is how a refused redirect or a stop takes
// effect.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        ex.reading_headers.clear();
        ex.reading_status = 0;
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            // In "HTTP/1.1 200 OK" the first space is at index 8, so the three characters from
            // index 9 are "200". If they are not digits the status stays 0.
            auto code = line.substr(space + 1, 3);
            std::from_chars(code.data(), code.data() + code.size(), ex.reading_status);
        }
        return n;
    }
    if (trim(line).empty()) {
        ex.note_answer_connection();
        // The end of one head: interim answers and redirects that will be followed are not the answer.
        if (ex.reading_status < 200) return n;
        if (ex.is_followed_redirect()) return ex.accept_redirect() ? n : 0;
        return ex.deliver_head() ? n : 0;
    }
    // A folded line continues the field before it: "a" followed by a line " b" becomes "a b". The
    // emptiness test keeps back() valid when no field has been read yet.
    if ((line.front() == ' ' || line.front() == '\t') && !ex.reading_headers.empty()) {
        ex.reading_headers.back().second += ' ';
        ex.reading_headers.back().second += trim(line);
        return n;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    // Split at the first colon only, so a value with colons of its own, such as a time or an
    // address, stays whole.
    ex.reading_headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    return n;
}

std::size_t on_body_bytes(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    if (!ex.head_done) {
        // An answer without a head line of its own: take the status libcurl saw.
        if (ex.reading_status == 0) ex.reading_status = 200;
        // The head goes out before the first chunk, so on_chunk can rely on on_head having run.
        if (!ex.deliver_head()) return 0;
    }
    if (ex.handlers.on_chunk && !ex.handlers.on_chunk(std::string_view(data, n))) {
        // Returning 0 ends the transfer with a write error; this flag keeps http_stream from
        // reporting it as a broken body.
        ex.stopped = true;
        return 0;
    }
    return n;
}

std::size_t on_body_read(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    auto& stream = *ex.request.body_stream;
    stream.read(buffer, static_cast<std::streamsize>(size * count));
    if (stream.bad()) {
        ex.upload_failed = true;
        return CURL_READFUNC_ABORT;
    }
    // A short read at the end of the stream also sets its fail bit, so only bad() counts as an
    // error. With 10 bytes left and room for 16 this returns 10, then 0 on the next call, which
    // ends the upload.
    return static_cast<std::size_t>(stream.gcount());
}

// libcurl calls this during the transfer and about once a second when idle; a non-zero result
// aborts. A token stop leaves stopped unset, so that http_stream can report it as a cancellation
// and not as a handler's choice.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto& ex = *static_cast<Exchange*>(user);
    if (ex.stop_requested()) return 1;
    if (ex.handlers.on_upload_progress && static_cast<std::uint64_t>(ulnow) != ex.last_upload_reported) {
        ex.last_upload_reported = static_cast<std::uint64_t>(ulnow);
        // libcurl's total is used first, then the caller's body_size, and 0 stands for unknown.
        std::uint64_t total = ultotal > 0 ? static_cast<std::uint64_t>(ultotal) : ex.request.body_size.value_or(0);
        if (!ex.handlers.on_upload_progress(static_cast<std::uint64_t>(ulnow), total)) {
            ex.stopped = true;
            return 1;
        }
    }
    return 0;
}

struct StoreDeleter {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};

// Reads every entry of a PEM text that may mix kinds and keeps the certificates. An empty or
// unreadable text adds nothing and raises no error.
void add_pem_certificates(X509_STORE* store, std::string_view pem) {
    if (pem.empty()) return;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    if (!bio) return;
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
    if (!infos) return;
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos, i);
        if (info->x509) X509_STORE_add_cert(store, info->x509);
    }
    // The store holds its own reference to each certificate it took, so freeing the parsed list
    // leaves it intact.
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
}

// The trusted roots as an OpenSSL store, built once per set of extra roots:
// reading the ~150 public roots costs tens of milliseconds, too much for every request.
X509_STORE* trust_store(const std::string& extra_root_pem) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<X509_STORE, StoreDeleter>> stores;
    // Held while a store is built, so a second caller with the same roots waits for it instead of
    // parsing them again.
    std::lock_guard lock(mutex);
    auto& slot = stores[extra_root_pem];
    // The key is the whole PEM text. If allocation failed, the slot stays null and the next call
    // tries again.
    if (!slot) {
        slot.reset(X509_STORE_new());
        if (slot) {
            add_pem_certificates(slot.get(), public_root_pem());
            add_pem_certificates(slot.get(), extra_root_pem);
        }
    }
    // Stays valid for the life of the process, as entries are not removed from the map.
    return slot.get();
}

// Notes the server's TLS close-down: libcurl takes a dropped connection for
// the end of a body without a length, and only the alert tells them apart.
int exchange_index() {
    // The index is process-wide; registering it once gives every TLS context the same slot for its
    // Exchange.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

void note_tls_alert(const SSL* ssl, int where, int value) {
    // SSL_CB_READ_ALERT is made of several bits, one shared with written alerts, so the whole mask
    // must match. The low byte of value is the alert and the next its level: a close_notify at
    // warning level arrives as 0x0100, and 0x0100 & 0xff is 0, SSL_AD_CLOSE_NOTIFY.
    if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (value & 0xff) != SSL_AD_CLOSE_NOTIFY) return;
    auto* ex = static_cast<Exchange*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), exchange_index()));
    // A close-down on another connection, such as one left behind by a redirect, must not vouch
    // for this answer.
    if (ex && ssl == ex->answer_connection) ex->answer_closed_down = true;
}

// Replaces whatever libcurl loaded into the TLS context with the program's own roots.
CURLcode use_trust_store(CURL*, void* ssl_ctx, void* exchange) {
    auto* ex = static_cast<Exchange*>(exchange);
    // Without a store the handshake fails rather than going on with other roots.
    if (!ex->trust) return CURLE_SSL_CACERT_BADFILE;
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    // The set1 form takes a reference of its own, so freeing the context leaves the cached store
    // alive.
    SSL_CTX_set1_cert_store(ctx, ex->trust);
    SSL_CTX_set_ex_data(ctx, exchange_index(), ex);
    SSL_CTX_set_info_callback(ctx, note_tls_alert);
    return CURLE_OK;
}

// Whether the answer's body runs until the connection ends: HTTP/1.x without
// a length and not chunked. HTTP/2 and later frame every answer's end themselves.
bool body_ends_with_connection(CURL* h, int status, const HttpHeaders& headers, const std::string& method) {
    long version = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_VERSION, &version);
    if (version != CURL_HTTP_VERSION_1_0 && version != CURL_HTTP_VERSION_1_1) return false;
    // These answers have no body by definition, so the end of the connection cuts nothing off.
    if (method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200)) return false;
    if (find_header(headers, "content-length")) return false;
    auto encoding = find_header(headers, "transfer-encoding");
    return !(encoding && encoding->find("chunked") != std::string_view::npos);
}

// {"https", "ftp", "http"} gives "https,http". An empty result makes http_stream leave redirects
// off.
std::string join_schemes(const std::vector<std::string>& schemes) {
    std::string out;
    for (const auto& s : schemes) {
        if (s != "http" && s != "https") continue;  // the client speaks HTTP only
        if (!out.empty()) out += ',';
        out += s;
    }
    return out;
}

std::string method_upper(std::string method) {
    for (auto& c : method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return method;
}

}  // namespace

// The view points into headers and dies when they are changed or destroyed.
std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (equal_ignoring_case(key, name)) return std::string_view(value);
    }
    return std::nullopt;
}

std::expected<HttpStreamOutcome, HttpError> http_stream(const HttpRequest& request,
                                                        const HttpStreamHandlers& handlers) {
    global_init_once();
    auto url = checked_url(request.url);
    if (!url) return std::unexpected(url.error());

    auto fail_before_head = [&](HttpError::Kind kind, std::vector<std::string> causes) {
        return std::unexpected(HttpError{kind, *url, std::move(causes)});
    };
    if (stop_requested(request)) {
        HttpError error{HttpError::Kind::Request, *url, {"operation was cancelled"}};
        error.cancelled = true;
        return std::unexpected(error);
    }

    // What libcurl's callbacks write into outlives the handles: closing a
    // cached connection still reads the server's close-down.
    Exchange ex{request, handlers};
    ex.current_url = *url;
    // libcurl writes here until the handle is gone, hence its place before the handles. Zeroed, so
    // an empty text means no message was left.
    char error_text[CURL_ERROR_SIZE] = {};
    EasyPtr easy(curl_easy_init());
    // Declared after easy and thus destroyed first, closing its cached connections while ex still
    // exists.
    MultiPtr multi(curl_multi_init());
    if (!easy || !multi) return fail_before_head(HttpError::Kind::Builder, {"out of memory"});
    CURL* h = easy.get();
    ex.handle = h;

    curl_easy_setopt(h, CURLOPT_URL, url->c_str());
    // Keeps libcurl from using signals for time-outs, which would be unsafe with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Otherwise a proxy's reply to CONNECT would reach on_header_line and be delivered as the
    // answer's head.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body_bytes);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    // libcurl calls on_progress only with this set to 0; stop requests and upload progress depend
    // on it.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);

    // Trust only the compiled-in roots (and the caller's extra roots), never the system's store.
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, use_trust_store);
    ex.trust = trust_store(request.extra_root_pem);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &ex);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host that was asked for.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);

    if (request.timeout) {
        // libcurl reads 0 as no time-out at all, so a time-out of 0 or less becomes 1 ms.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, request.timeout->count())));
    }

    const std::string redirect_schemes = join_schemes(request.redirect_schemes);
    if (request.follow_redirects && !redirect_schemes.empty()) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, redirect_schemes.c_str());
    }

    // Headers: the caller's, and no Content-Type or Expect of libcurl's own.
    curl_slist* list = nullptr;
    bool has_content_type = false;
    for (const auto& [name, value] : request.headers) {
        if (equal_ignoring_case(name, "content-type")) has_content_type = true;
        // "Name:" with nothing after it tells libcurl to drop a header; "Name;" is its form for
        // sending one with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    // With an empty value libcurl leaves out the form content type it would add to a POST.
    if (!has_content_type) list = curl_slist_append(list, "Content-Type:");
    // Keeps libcurl from announcing larger bodies with "Expect: 100-continue" and waiting for the
    // server's go-ahead.
    list = curl_slist_append(list, "Expect:");
    // libcurl keeps the pointer and makes no copy, so the list has to live through the transfer.
    SlistPtr header_list(list);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());

    const std::string method = method_upper(request.method);
    if (request.body_stream) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, on_body_read);
        curl_easy_setopt(h, CURLOPT_READDATA, &ex);
        if (request.body_size) {
            curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(*request.body_size));
        }
        // An upload is a PUT by default; other methods replace just the name on the request line.
        if (method != "PUT") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "GET" && request.body.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        // A POST without a body still sends a length of 0, while a DELETE without one gets only
        // its method name below.
        if (method == "POST" || !request.body.empty()) {
            // The explicit size lets the body contain zero bytes. POSTFIELDS is not copied, so
            // request.body must stay unchanged during the exchange.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        }
        // Not set for POST: a custom name is kept across redirects, while a plain POST can turn
        // into a GET after a 301, 302 or 303.
        if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // Run on a multi handle of its own so that a stop request wakes the wait at once.
    curl_multi_add_handle(multi.get(), h);
    CURLcode result = CURLE_OK;
    bool cancelled = false;
    {
        // curl_multi_wakeup may be called from other threads. Leaving this block unregisters both
        // callbacks, waiting for one that is running, so none can touch the multi handle once it
        // is destroyed.
        std::stop_callback wake(request.stop, [m = multi.get()] { curl_multi_wakeup(m); });
        std::stop_callback wake_at_quit(quitting().get_token(), [m = multi.get()] { curl_multi_wakeup(m); });
        int running = 1;
        while (running) {
            if (CURLMcode mc = curl_multi_perform(multi.get(), &running); mc != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            // Tested before the stop request, so an exchange that has just finished is not
            // reported as cancelled.
            if (!running) break;
            if (ex.stop_requested()) {
                cancelled = true;
                break;
            }
            // Returns early on socket activity, a libcurl timer or a wake-up. A wake-up sent
            // between the check above and this call is remembered and ends the wait at once, so no
            // stop is lost.
            curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
            if (msg->msg == CURLMSG_DONE) result = msg->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), h);
    // When on_progress saw the stop inside curl_multi_perform, the loop ended through running == 0
    // and cancelled was not set yet.
    if (ex.stop_requested() && result == CURLE_ABORTED_BY_CALLBACK) cancelled = true;

    if (result == CURLE_OK && !cancelled && !ex.head_done) {
        // A head that ended the exchange (a redirect that was not followed, no body at all).
        long code = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
        // reading_headers still holds the fields of the last head read, so deliver_head hands them
        // on with this status.
        ex.reading_status = static_cast<int>(code);
        ex.deliver_head();
    }

    const bool timed_out = result == CURLE_OPERATION_TIMEDOUT;
    std::vector<std::string> causes;
    // The order matters: a time-out wins over a stop, and the program's own reasons win over
    // libcurl's text, which for them would speak only of a failed callback.
    if (timed_out) {
        causes.emplace_back("operation timed out");
    } else if (cancelled || (result == CURLE_ABORTED_BY_CALLBACK && !ex.stopped)) {
        causes.emplace_back("operation was cancelled");
    } else if (ex.upload_failed) {
        causes.emplace_back("the request body could not be read");
    } else if (ex.redirect_refused) {
        causes.emplace_back("a redirect to plain http was refused");
    } else if (result != CURLE_OK) {
        causes.emplace_back(error_text[0] ? std::string(trim(error_text)) : std::string(curl_easy_strerror(result)));
    }

    if (ex.head_done) {
        HttpStreamOutcome outcome;
        outcome.status = ex.status;
        outcome.headers = std::move(ex.headers);
        outcome.stopped = ex.stopped || cancelled;
        // A wished stop also leaves an error code in result, so it is excluded here. A time-out
        // halfway through the body does land here, and the caller keeps the status and headers.
        if (result != CURLE_OK && !outcome.stopped) {
            HttpError error = body_error(std::move(causes));
            error.timed_out = timed_out;
            // libcurl reports success here, yet an https answer over HTTP/1.1 with neither length
            // nor chunks looks the same whether it was complete or cut off.
            outcome.body_error.emplace(std::move(error));
        } else if (result == CURLE_OK && !outcome.stopped && ex.current_url.starts_with("https:") && !ex.answer_closed_down &&
                   body_ends_with_connection(h, outcome.status, outcome.headers, method)) {
            outcome.body_error.emplace(body_error({"the connection ended without the server's TLS close-down"}));
        }
        return outcome;
    }

    HttpError::Kind kind = HttpError::Kind::Request;
    long redirects = 0;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
    // A refused redirect reaches libcurl only as a failed header callback, so the flag decides. An
    // unsupported scheme counts as a redirect error after at least one hop, else as a bad request
    // address.
    if (ex.redirect_refused || result == CURLE_TOO_MANY_REDIRECTS ||
        (result == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0)) {
        kind = HttpError::Kind::Redirect;
    } else if (result == CURLE_URL_MALFORMAT || result == CURLE_UNSUPPORTED_PROTOCOL) {
        kind = HttpError::Kind::Builder;
    }
    if (causes.empty()) causes.emplace_back("no answer");
    HttpError error{kind, *url, std::move(causes)};
    error.timed_out = timed_out;
    // Before the head, a handler's stop during the upload counts as cancelled too.
    error.cancelled = cancelled || ex.stopped;
    return std::unexpected(error);
}

void stop_all_requests() { quitting().request_stop(); }

// Replaces the schemes the request had. The loopback rule has an effect only when http is among
// the new ones.
void secure_redirects(HttpRequest& request, bool allow_loopback_http) {
    request.redirect_schemes = allow_loopback_http ? std::vector<std::string>{"https", "http"}
                                                   : std::vector<std::string>{"https"};
    request.http_redirects_loopback_only = true;
}

std::expected<HttpResponse, HttpError> http_send(const HttpRequest& request) {
    HttpResponse response;
    HttpStreamHandlers handlers;
    handlers.on_chunk = [&](std::string_view chunk) {
        if (request.max_body_bytes) {
            // With a limit of 10 and 8 bytes held, room is 2: a chunk of 5 adds 2 bytes and stops.
            // A chunk of exactly 2 fits, so a body as long as the limit is not marked as cut.
            const std::size_t room = *request.max_body_bytes - std::min(*request.max_body_bytes, response.body.size());
            if (chunk.size() > room) {
                response.body.append(chunk.substr(0, room));
                response.truncated = true;
                return false;
            }
        }
        response.body.append(chunk);
        return true;
    };
    auto outcome = http_stream(request, handlers);
    if (!outcome) return std::unexpected(outcome.error());
    response.status = outcome->status;
    response.headers = std::move(outcome->headers);
    response.body_error = std::move(outcome->body_error);
    // on_chunk is the only handler set and stops only when it truncates, so any other stop came
    // from the caller's token or from quitting.
    if (outcome->stopped && !response.truncated && !response.body_error) {
        // Stopped by the caller's stop token while the body was read.
        HttpError error = body_error({"operation was cancelled"});
        error.cancelled = true;
        response.body_error = std::move(error);
    }
    return response;
}

}  // namespace vaxel::net
