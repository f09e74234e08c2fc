// MSXML2.XMLHTTP, MSXML2.ServerXMLHTTP and WinHttp.WinHttpRequest.5.1 on
// libcurl. A synchronous send runs on the script's thread; an asynchronous one
// on a thread of its own, whose readyState changes the script's thread takes
// from a queue while it waits (waitForResponse, WScript.Sleep, readyState).

#include "activescript/Charset.h"
#include "activescript/CommonObjects.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace activescript {

namespace {

using vbscript::raise;
using vbscript::sameName;
using Clock = std::chrono::steady_clock;

enum class Flavor {
    XmlHttp,
    ServerXmlHttp,
    WinHttp,
};

// The HRESULTs of the failures (WinHTTP's numbering, which MSXML shares).
constexpr uint32_t kTimeout = 0x80072EE2;
constexpr uint32_t kInvalidUrl = 0x80072EE5;
constexpr uint32_t kUnknownScheme = 0x80072EE6;
constexpr uint32_t kNotResolved = 0x80072EE7;
constexpr uint32_t kCancelled = 0x80072EF1;
constexpr uint32_t kCannotConnect = 0x80072EFD;
constexpr uint32_t kConnectionError = 0x80072EFE;
constexpr uint32_t kCertDate = 0x80072F05;
constexpr uint32_t kCertName = 0x80072F06;
constexpr uint32_t kCertAuthority = 0x80072F0D;
constexpr uint32_t kBeforeOpen = 0x80072F44;
constexpr uint32_t kBeforeSend = 0x80072F45;
constexpr uint32_t kHeaderNotFound = 0x80072F76;
constexpr uint32_t kRedirectFailed = 0x80072F7C;
constexpr uint32_t kSecureChannel = 0x80072F7D;
constexpr uint32_t kResourceNotFound = 0x800C0005; // XMLHTTP: no server there
constexpr uint32_t kPending = 0x8000000A;
constexpr uint32_t kUnspecified = 0x80004005;
constexpr uint32_t kInvalidArg = 0x80070057;

// The connections, addresses and TLS sessions every request shares, so that
// a script's requests to one server reuse one connection.
CURLSH* sharedCache()
{
    static std::mutex locks[CURL_LOCK_DATA_LAST];
    static CURLSH* share = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        CURLSH* s = curl_share_init();
        curl_share_setopt(
            s, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data data, curl_lock_access, void*) { locks[data].lock(); });
        curl_share_setopt(
            s, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data data, void*) { locks[data].unlock(); });
        curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        return s;
    }();
    return share;
}

// A handle with its own cookie engine. The engine is started by a cookie line
// (an empty one, which adds none) rather than by a cookie file "": the reset
// before every hop keeps the engine and its cookies, but libcurl 7.88 loses the
// list of cookie files on a reset without freeing it.
CURL* newHandle()
{
    sharedCache();
    CURL* curl = curl_easy_init();
    if (curl)
        curl_easy_setopt(curl, CURLOPT_COOKIELIST, "");
    return curl;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The address as error texts show it: a password in it is masked.
std::string maskedAddress(const std::string& address)
{
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return address;
    const size_t hostStart = scheme + 3;
    const size_t at = address.find('@', hostStart);
    const size_t end = address.find_first_of("/?#", hostStart);
    if (at == std::string::npos || (end != std::string::npos && at > end))
        return address;
    const size_t colon = address.find(':', hostStart);
    if (colon == std::string::npos || colon > at)
        return address;
    return address.substr(0, colon + 1) + "***" + address.substr(at);
}

std::string standardReason(long status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return {};
    }
}

struct Timeouts {
    long resolve = 0; // ms; 0: no limit
    long connect = 60000;
    long send = 30000;
    long receive = 30000;
};

// What one send asks for.
struct Request {
    std::string method;
    std::string address;
    std::string user, password;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    Timeouts timeouts;
    bool followRedirects = true;
    bool httpsToHttp = false;
    long ignoreCertFlags = 0; // WinHTTP's SslErrorIgnoreFlags
    std::string userAgent;
    int proxySetting = 0; // 0 as the environment says, 1 direct, 2 proxy
    std::string proxy, proxyBypass;
};

struct Failure {
    uint32_t hresult = 0;
    std::string description;
};

struct Response {
    long status = 0;
    std::string statusText;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string finalAddress;
};

class HttpRequest;

// One transfer: the request, what came back, and the thread an asynchronous one runs on.
struct Transfer {
    Request request;
    Response response;
    std::optional<Failure> failure;
    std::atomic<bool> cancel {false};
    bool timedOut = false;
    bool bodyStarted = false;
    bool async = false;
    std::weak_ptr<HttpRequest> owner;
    Clock::time_point lastActivity;
    curl_off_t lastDown = -1, lastUp = -1;
    std::thread worker;
};

// readyState changes of asynchronous transfers, for the script's thread.
struct Event {
    std::shared_ptr<Transfer> transfer;
    int state = 0;
};
std::mutex eventMutex;
std::condition_variable eventArrived;
std::deque<Event> events;

// The transfers under way, for a stop of the run (cancelCommonTransfers), and
// how many stops there were, for the waits they end.
std::mutex activeMutex;
std::set<Transfer*> active;
uint64_t stops = 0; // under eventMutex

struct Active {
    explicit Active(Transfer& t) : transfer(t)
    {
        std::lock_guard<std::mutex> lock(activeMutex);
        active.insert(&transfer);
    }
    ~Active()
    {
        std::lock_guard<std::mutex> lock(activeMutex);
        active.erase(&transfer);
    }
    Transfer& transfer;
};

void post(const std::shared_ptr<Transfer>& transfer, int state)
{
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        events.push_back({transfer, state});
    }
    eventArrived.notify_all();
}

struct Callbacks {
    Transfer* transfer;
    std::shared_ptr<Transfer> self; // for the events of an asynchronous transfer
};

size_t onHeader(char* data, size_t size, size_t n, void* user)
{
    auto* c = static_cast<Callbacks*>(user);
    Response& r = c->transfer->response;
    const std::string line(data, size * n);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect or a 100): only the last one counts.
        r.headers.clear();
        const size_t sp = line.find(' ');
        r.status = sp == std::string::npos ? 0 : std::atol(line.c_str() + sp + 1);
        const size_t sp2 = sp == std::string::npos ? std::string::npos : line.find(' ', sp + 1);
        r.statusText = sp2 == std::string::npos ? std::string() : trim(line.substr(sp2 + 1));
    } else {
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            r.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return size * n;
}

size_t onBody(char* data, size_t size, size_t n, void* user)
{
    auto* c = static_cast<Callbacks*>(user);
    c->transfer->response.body.append(data, size * n);
    if (!c->transfer->bodyStarted) {
        c->transfer->bodyStarted = true;
        if (c->self) {
            post(c->self, 2);
            post(c->self, 3);
        }
    }
    return size * n;
}

// Cancels a transfer that was aborted, or idle longer than its send or receive time-out.
int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    (void)dlTotal;
    auto* t = static_cast<Callbacks*>(user)->transfer;
    if (t->cancel)
        return 1;
    const Clock::time_point now = Clock::now();
    if (dlNow != t->lastDown || ulNow != t->lastUp) {
        t->lastDown = dlNow;
        t->lastUp = ulNow;
        t->lastActivity = now;
        return 0;
    }
    const bool sending = ulTotal > 0 && ulNow < ulTotal;
    const long limit = sending ? t->request.timeouts.send : t->request.timeouts.receive;
    if (limit > 0 && now - t->lastActivity > std::chrono::milliseconds(limit)) {
        t->timedOut = true;
        return 1;
    }
    return 0;
}

Failure failureOf(CURLcode code, CURL* curl, const Transfer& t, Flavor flavor, const char* detail)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return {kTimeout, "The operation timed out"};
    case CURLE_ABORTED_BY_CALLBACK:
        return t.timedOut ? Failure {kTimeout, "The operation timed out"}
                          : Failure {kCancelled, "The operation has been canceled"};
    case CURLE_UNSUPPORTED_PROTOCOL:
        return {kUnknownScheme, "The URL does not use a recognized protocol"};
    case CURLE_URL_MALFORMAT:
        return {kInvalidUrl, "The URL is invalid"};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        if (flavor == Flavor::XmlHttp)
            return {kResourceNotFound, "The system cannot locate the resource specified."};
        return {kNotResolved, "The server name or address could not be resolved"};
    case CURLE_COULDNT_CONNECT:
        if (flavor == Flavor::XmlHttp)
            return {kResourceNotFound, "The system cannot locate the resource specified."};
        return {kCannotConnect, "A connection with the server could not be established"};
    case CURLE_TOO_MANY_REDIRECTS:
        return {kRedirectFailed, "The redirection failed because either the scheme changed or all attempts made to "
                                 "redirect failed"};
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verify = 0;
        curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
        const std::string text = lower(detail);
        // OpenSSL's codes: 9 not yet valid, 10 expired, 62 host name mismatch.
        if (verify == 9 || verify == 10)
            return {kCertDate, "The date in the certificate is invalid or has expired"};
        if (verify == 62 || text.find("subject name") != std::string::npos ||
            text.find("does not match") != std::string::npos)
            return {kCertName, "The host name in the certificate is invalid or does not match"};
        return {kCertAuthority, "The certificate authority is invalid or incorrect"};
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return {kSecureChannel, "An error occurred in the secure channel support"};
    default:
        return {kConnectionError, "The connection with the server was terminated abnormally"};
    }
}

std::string hostOf(const std::string& address)
{
    CURLU* u = curl_url();
    std::string host;
    char* h = nullptr;
    if (curl_url_set(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK) {
        host = lower(h);
        curl_free(h);
    }
    curl_url_cleanup(u);
    return host;
}

bool secureAddress(const std::string& address)
{
    return lower(address.substr(0, 6)) == "https:";
}

// The options of every hop of a transfer.
void commonOptions(CURL* curl, Callbacks& callbacks, char* detail, const Request& r)
{
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_SHARE, sharedCache());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &callbacks);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &callbacks);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &callbacks);
    const long connect =
        r.timeouts.connect > 0 && r.timeouts.resolve > 0 ? r.timeouts.connect + r.timeouts.resolve : r.timeouts.connect;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect);
    // A second's resolution backs the idle check up, and wakes the transfer to run it.
    const long idle = std::max(r.timeouts.send, r.timeouts.receive);
    if (r.timeouts.send > 0 && r.timeouts.receive > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (idle + 999) / 1000 + 1));
    }
    // The system's certificates, or those OpenSSL's variables name.
    if (const char* file = getenv("SSL_CERT_FILE"))
        curl_easy_setopt(curl, CURLOPT_CAINFO, file);
    if (const char* dir = getenv("SSL_CERT_DIR"))
        curl_easy_setopt(curl, CURLOPT_CAPATH, dir);
    if (r.ignoreCertFlags & (0x0100 | 0x2000 | 0x0200))
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    if (r.ignoreCertFlags & 0x1000)
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    if (r.proxySetting == 1)
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    else if (r.proxySetting == 2) {
        curl_easy_setopt(curl, CURLOPT_PROXY, r.proxy.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, r.proxyBypass.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_USERAGENT, r.userAgent.c_str());
}

// Runs one transfer to its end on the calling thread. Redirects are followed
// here rather than by libcurl, so that a 303 (or a 301/302 after a POST)
// becomes a GET without the body and its Content-Type, and credentials go
// only to the host they were given for.
void perform(CURL* curl, const std::shared_ptr<Transfer>& transfer, Flavor flavor)
{
    Transfer& t = *transfer;
    const Request& r = t.request;
    const Active registered(t);
    Callbacks callbacks {&t, t.async ? transfer : nullptr};
    char detail[CURL_ERROR_SIZE] = {};

    std::string address = r.address;
    std::string method = r.method;
    std::optional<std::string> body = r.body;
    auto headers = r.headers;
    bool hasType = false;
    for (const auto& h : headers)
        hasType = hasType || sameName(h.first, "Content-Type");
    if (body && !hasType && flavor != Flavor::WinHttp && !body->empty())
        headers.emplace_back("Content-Type", "text/plain;charset=UTF-8");
    const std::string firstHost = hostOf(r.address);

    for (int hop = 0;; ++hop) {
        t.response = Response {};
        t.bodyStarted = false;
        detail[0] = 0;
        commonOptions(curl, callbacks, detail, r);
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        if (sameName(method, "HEAD"))
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        else if (!sameName(method, "GET") && !sameName(method, "POST"))
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (body || sameName(method, "POST")) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body ? body->data() : "");
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body ? body->size() : 0));
        }
        const bool sameHost = hostOf(address) == firstHost;
        if ((!r.user.empty() || !r.password.empty()) && sameHost) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, r.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, r.password.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
        } else {
            curl_easy_setopt(curl, CURLOPT_USERNAME, nullptr);
            curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
        }
        curl_slist* list = nullptr;
        for (const auto& [name, value] : headers)
            list = curl_slist_append(list, (name + (value.empty() ? ";" : ": " + value)).c_str());
        if (body && !hasType && flavor == Flavor::WinHttp)
            list = curl_slist_append(list, "Content-Type:");
        list = curl_slist_append(list, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

        t.lastActivity = Clock::now();
        t.lastDown = t.lastUp = -1;
        const CURLcode code = curl_easy_perform(curl);
        curl_slist_free_all(list);
        if (code != CURLE_OK) {
            t.failure = failureOf(code, curl, t, flavor, detail);
            return;
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        t.response.status = status;
        t.response.finalAddress = address;
        if (t.response.statusText.empty())
            t.response.statusText = standardReason(status);
        char* next = nullptr;
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!redirect || !r.followRedirects || curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next) != CURLE_OK ||
            !next)
            return;
        const std::string target = next;
        if (hop >= 10 || (secureAddress(address) && !secureAddress(target) && !r.httpsToHttp)) {
            t.failure = Failure {kRedirectFailed, "The redirection failed because either the scheme changed or all "
                                                  "attempts made to redirect failed"};
            return;
        }
        if (status == 303 || ((status == 301 || status == 302) && sameName(method, "POST"))) {
            if (!sameName(method, "HEAD"))
                method = "GET";
            body.reset();
            std::erase_if(headers, [](const auto& h) { return sameName(h.first, "Content-Type"); });
        }
        address = target;
    }
}

std::string headerValue(const Response& r, const std::string& name, bool* found = nullptr)
{
    std::string value;
    bool any = false;
    for (const auto& [n, v] : r.headers)
        if (sameName(n, name)) {
            value += (any ? ", " : "") + v;
            any = true;
        }
    if (found)
        *found = any;
    return value;
}

// The charset of a body: the Content-Type's, else a byte-order mark's, else an
// XML declaration's, else UTF-8. bom: how many bytes of a mark to skip.
std::string bodyCharset(const Response& r, size_t& bom)
{
    bom = 0;
    const std::string& b = r.body;
    const std::string type = lower(headerValue(r, "Content-Type"));
    std::string declared;
    const size_t cs = type.find("charset=");
    if (cs != std::string::npos) {
        declared = type.substr(cs + 8);
        declared = declared.substr(0, declared.find_first_of("; "));
        if (declared.size() >= 2 && declared.front() == '"')
            declared = declared.substr(1, declared.size() - 2);
    }
    if (b.rfind("\xEF\xBB\xBF", 0) == 0) {
        bom = 3;
        return "UTF-8";
    }
    if (b.rfind("\xFF\xFE", 0) == 0) {
        bom = 2;
        return "UTF-16LE";
    }
    if (b.rfind("\xFE\xFF", 0) == 0) {
        bom = 2;
        return "UTF-16BE";
    }
    if (!declared.empty())
        if (auto c = iconvCharset(declared))
            return *c;
    if (b.rfind("<?xml", 0) == 0) {
        const size_t end = b.find("?>");
        const size_t enc = b.find("encoding=", 0);
        if (enc != std::string::npos && enc < end && enc + 10 < b.size()) {
            const char quote = b[enc + 9];
            const size_t close = b.find(quote, enc + 10);
            if (close != std::string::npos)
                if (auto c = iconvCharset(b.substr(enc + 10, close - enc - 10)))
                    return *c;
        }
    }
    return "UTF-8";
}

void joinWorker(Transfer& t)
{
    if (t.worker.joinable() && t.worker.get_id() != std::this_thread::get_id())
        t.worker.join();
}

class HttpRequest : public MemberObject, public std::enable_shared_from_this<HttpRequest> {
public:
    HttpRequest(Flavor flavor, const std::string& progId)
        : MemberObject(flavor == Flavor::WinHttp         ? "IWinHttpRequest"
                       : flavor == Flavor::ServerXmlHttp ? "IServerXMLHTTPRequest2"
                                                         : "IXMLHTTPRequest"),
          flavor_(flavor),
          source_(flavor == Flavor::WinHttp                 ? "WinHttp.WinHttpRequest"
                  : progId.find("6.0") != std::string::npos ? "msxml6.dll"
                                                            : "msxml3.dll")
    {
        if (flavor == Flavor::XmlHttp)
            timeouts_.receive = 0; // XMLHTTP has no time-outs to set: it waits as long as the server takes
        members();
    }

    ~HttpRequest() override
    {
        if (transfer_) {
            transfer_->cancel = true;
            joinWorker(*transfer_);
        }
        if (curl_)
            curl_easy_cleanup(curl_);
    }

    // An event of transfer t, on the script's thread.
    void deliver(const std::shared_ptr<Transfer>& t, int state)
    {
        if (t != transfer_ || state <= readyState_)
            return;
        if (state == 4) {
            joinWorker(*t);
            finished_ = true;
        }
        readyState_ = state;
        if (handler_) {
            Args none;
            Variant ignored;
            std::shared_ptr<vbscript::Object> keep = handler_;
            keep->call("", none, ignored);
        }
    }

    int readyState() const { return readyState_; }

private:
    bool winHttp() const { return flavor_ == Flavor::WinHttp; }

    [[noreturn]] void fail(uint32_t hresult, const std::string& description, const std::string& name = {}) const
    {
        raiseHresult(hresult, description, source_, name);
    }

    void requireOpen() const
    {
        if (!opened_)
            winHttp() ? fail(kBeforeOpen, "This method cannot be called until the Open method has been called")
                      : fail(kUnspecified, "Unspecified error");
    }

    // The response once a send has finished; raises what the transfer failed with.
    const Response& response() const
    {
        if (!finished_ || !transfer_)
            winHttp() ? fail(kBeforeSend, "This method cannot be called until the Send method has been called")
                      : fail(kPending, "The data necessary to complete this operation is not yet available.");
        if (transfer_->failure)
            fail(transfer_->failure->hresult, transfer_->failure->description,
                 maskedAddress(transfer_->request.address));
        return transfer_->response;
    }

    void stopTransfer()
    {
        if (!transfer_)
            return;
        transfer_->cancel = true;
        joinWorker(*transfer_);
        transfer_.reset();
    }

    void members()
    {
        method("open", [this](Args& a) {
            requireArgs(a, 2, 5);
            stopTransfer();
            pending_ = Request {};
            pending_.method = a[0].toString();
            for (char& c : pending_.method)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            pending_.address = a[1].toString();
            if (pending_.address.find("://") == std::string::npos)
                fail(winHttp() ? kUnknownScheme : kInvalidArg,
                     winHttp() ? "The URL does not use a recognized protocol" : "The parameter is incorrect.",
                     maskedAddress(pending_.address));
            async_ = a.size() > 2 && !a[2].isEmpty() && a[2].toBool();
            pending_.user = strArg(a, 3);
            pending_.password = strArg(a, 4);
            opened_ = true;
            finished_ = false;
            readyState_ = 1;
            return Variant();
        });
        method("setRequestHeader", [this](Args& a) {
            requireArgs(a, 2, 2);
            requireOpen();
            const std::string name = trim(a[0].toString());
            if (name.empty() || name.find_first_of(":\r\n") != std::string::npos)
                fail(kInvalidArg, "The parameter is incorrect.", name);
            std::string value = a[1].toString();
            if (value.find_first_of("\r\n") != std::string::npos)
                fail(kInvalidArg, "The parameter is incorrect.", name);
            for (auto& h : pending_.headers)
                if (sameName(h.first, name)) {
                    h.second = winHttp() ? value : h.second + ", " + value;
                    return Variant();
                }
            pending_.headers.emplace_back(name, value);
            return Variant();
        });
        method("send", [this](Args& a) {
            requireArgs(a, 0, 1);
            requireOpen();
            send(a.empty() ? Variant() : a[0]);
            return Variant();
        });
        method("abort", [this](Args&) {
            stopTransfer();
            opened_ = false;
            finished_ = false;
            readyState_ = 0;
            return Variant();
        });
        property("readyState", [this](Args&) {
            waitForCommonEvents(0, false);
            return Variant::integer(readyState_);
        });
        property("status", [this](Args&) { return Variant::longValue(response().status); });
        property("statusText", [this](Args&) { return Variant::string(response().statusText); });
        property("responseText", [this](Args&) {
            const Response& r = response();
            size_t bom = 0;
            const std::string charset = bodyCharset(r, bom);
            return Variant::string(decodeText(r.body.substr(bom), charset));
        });
        property("responseBody", [this](Args&) { return byteArray(response().body); });
        method("getResponseHeader", [this](Args& a) {
            requireArgs(a, 1, 1);
            bool found = false;
            const std::string value = headerValue(response(), a[0].toString(), &found);
            if (!found && winHttp())
                fail(kHeaderNotFound, "The requested header could not be located", a[0].toString());
            return Variant::string(value);
        });
        method("getAllResponseHeaders", [this](Args&) {
            std::string all;
            for (const auto& [n, v] : response().headers)
                all += n + ": " + v + "\r\n";
            return Variant::string(all + "\r\n");
        });
        property(
            "onreadystatechange", [this](Args&) { return Variant::object(handler_); },
            [this](Args&, const Variant& v) { handler_ = v.isObject() ? v.obj() : nullptr; });
        if (flavor_ != Flavor::WinHttp)
            property("responseXML", [this](Args&) {
                const Response& r = response();
                const std::string type = lower(headerValue(r, "Content-Type"));
                if (type.find("xml") == std::string::npos && !r.body.empty() && r.body[0] != '<')
                    return Variant::object(documentFromBytes({}, r.finalAddress));
                return Variant::object(documentFromBytes(r.body, r.finalAddress));
            });
        if (flavor_ != Flavor::XmlHttp) {
            method("setTimeouts", [this](Args& a) {
                requireArgs(a, 4, 4);
                long* fields[] = {&timeouts_.resolve, &timeouts_.connect, &timeouts_.send, &timeouts_.receive};
                for (size_t i = 0; i < 4; ++i) {
                    const int64_t ms = a[i].toLong();
                    if (ms < -1)
                        fail(kInvalidArg, "The parameter is incorrect.");
                    *fields[i] = ms <= 0 ? 0 : long(ms); // 0 and -1: no limit
                }
                return Variant();
            });
            method("waitForResponse", [this](Args& a) {
                requireArgs(a, 0, 1);
                const double seconds = a.empty() || a[0].isEmpty() ? -1 : a[0].toDouble();
                const bool done = waitFor(seconds);
                if (done && transfer_ && transfer_->failure && winHttp())
                    response(); // raises the failure
                return Variant::boolean(done);
            });
            method("setProxy", [this](Args& a) {
                requireArgs(a, 1, 3);
                proxySetting_ = int(a[0].toLong());
                proxy_ = strArg(a, 1);
                proxyBypass_ = strArg(a, 2);
                return Variant();
            });
        }
        if (flavor_ == Flavor::ServerXmlHttp) {
            method("setOption", [this](Args& a) {
                requireArgs(a, 2, 2);
                if (a[0].toLong() == 2)
                    ignoreCertFlags_ = long(a[1].toLong());
                return Variant();
            });
            method("getOption", [this](Args& a) {
                requireArgs(a, 1, 1);
                const int64_t option = a[0].toLong();
                if (option == -1)
                    return Variant::string(transfer_ && finished_ ? transfer_->response.finalAddress
                                                                  : pending_.address);
                if (option == 2)
                    return Variant::integer(ignoreCertFlags_);
                return Variant();
            });
        }
        if (flavor_ == Flavor::WinHttp) {
            method("SetCredentials", [this](Args& a) {
                requireArgs(a, 3, 3);
                requireOpen();
                pending_.user = a[0].toString();
                pending_.password = a[1].toString();
                return Variant();
            });
            property(
                "Option",
                [this](Args& a) {
                    requireArgs(a, 1, 1);
                    switch (a[0].toLong()) {
                    case 0:
                        return Variant::string(userAgent());
                    case 1:
                        return Variant::string(transfer_ && finished_ ? transfer_->response.finalAddress
                                                                      : pending_.address);
                    case 4:
                        return Variant::integer(ignoreCertFlags_);
                    case 6:
                        return Variant::boolean(followRedirects_);
                    case 12:
                        return Variant::boolean(httpsToHttp_);
                    default:
                        return Variant();
                    }
                },
                [this](Args& a, const Variant& v) {
                    requireArgs(a, 1, 1);
                    switch (a[0].toLong()) {
                    case 0:
                        userAgent_ = v.toString();
                        break;
                    case 4:
                        ignoreCertFlags_ = long(v.toLong());
                        break;
                    case 6:
                        followRedirects_ = v.toBool();
                        break;
                    case 12:
                        httpsToHttp_ = v.toBool();
                        break;
                    default:
                        break;
                    }
                },
                true);
        }
    }

    std::string userAgent() const
    {
        if (!userAgent_.empty())
            return userAgent_;
        return winHttp() ? "Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)"
                         : "Mozilla/4.0 (compatible; MSIE 7.0; Quillo wscript)";
    }

    void send(const Variant& body)
    {
        if (transfer_ && !finished_ && async_)
            winHttp() ? fail(0x80072F46, "This method cannot be called after the Send method has been called")
                      : fail(kUnspecified, "Unspecified error");
        Request r = pending_;
        r.timeouts = timeouts_;
        r.followRedirects = followRedirects_;
        r.httpsToHttp = httpsToHttp_;
        r.ignoreCertFlags = ignoreCertFlags_;
        r.userAgent = userAgent();
        r.proxySetting = proxySetting_;
        r.proxy = proxy_;
        r.proxyBypass = proxyBypass_;
        bool noType = true;
        for (const auto& h : r.headers)
            noType = noType && !sameName(h.first, "Content-Type");
        if (!body.isEmpty() && !body.isNull() && !(body.isObject() && !body.obj())) {
            if (body.isObject()) {
                if (auto xml = documentXml(body.obj().get())) {
                    r.body = *xml;
                    if (noType)
                        r.headers.emplace_back("Content-Type", "text/xml;charset=UTF-8");
                } else if (auto bytes = streamContent(body.obj().get()))
                    r.body = *bytes;
                else
                    fail(kInvalidArg, "The parameter is incorrect.");
            } else if (body.isArray()) {
                auto bytes = bytesOf(body);
                if (!bytes)
                    fail(kInvalidArg, "The parameter is incorrect.");
                r.body = *bytes;
            } else
                r.body = body.toString();
        }
        // GET and HEAD carry no body.
        if (sameName(r.method, "GET") || sameName(r.method, "HEAD"))
            r.body.reset();

        stopTransfer();
        auto t = std::make_shared<Transfer>();
        if (!curl_)
            curl_ = newHandle();
        t->request = std::move(r);
        t->async = async_;
        t->owner = weak_from_this();
        transfer_ = t;
        finished_ = false;
        if (!async_) {
            perform(curl_, t, flavor_);
            finished_ = true;
            readyState_ = 4;
            if (t->failure)
                response(); // raises it
            return;
        }
        CURL* curl = curl_;
        const Flavor flavor = flavor_;
        t->worker = std::thread([t, curl, flavor] {
            perform(curl, t, flavor);
            if (!t->bodyStarted) {
                post(t, 2);
                post(t, 3);
            }
            post(t, 4);
        });
    }

    // Until the transfer under way ends or `seconds` pass (forever when negative).
    bool waitFor(double seconds)
    {
        if (!transfer_)
            return true;
        const auto deadline = Clock::now() + std::chrono::milliseconds(int64_t(std::max(0.0, seconds) * 1000));
        while (!finished_) {
            int64_t left = -1;
            if (seconds >= 0) {
                left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0)
                    return false;
            }
            if (!waitForCommonEvents(left, true))
                return finished_; // the run is being stopped
        }
        return true;
    }

    Flavor flavor_;
    std::string source_;
    CURL* curl_ = nullptr;
    Request pending_;
    bool opened_ = false;
    bool async_ = false;
    bool finished_ = false;
    int readyState_ = 0;
    std::shared_ptr<Transfer> transfer_;
    std::shared_ptr<vbscript::Object> handler_;
    Timeouts timeouts_;
    bool followRedirects_ = true;
    bool httpsToHttp_ = false;
    long ignoreCertFlags_ = 0;
    std::string userAgent_;
    int proxySetting_ = 0;
    std::string proxy_, proxyBypass_;
};

} // namespace

bool waitForCommonEvents(int64_t ms, bool untilEvent)
{
    // A handler that reads readyState sees its own change, not the next one.
    static thread_local int depth = 0;
    if (depth > 0 && ms == 0)
        return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<int64_t>(0, ms));
    uint64_t stopsBefore = 0;
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        stopsBefore = stops;
    }
    for (;;) {
        Event e;
        {
            std::unique_lock<std::mutex> lock(eventMutex);
            const auto ready = [&] { return !events.empty() || stops != stopsBefore; };
            if (ms < 0)
                eventArrived.wait(lock, ready);
            else
                eventArrived.wait_until(lock, deadline, ready);
            if (stops != stopsBefore)
                return false;
            if (events.empty())
                return true;
            e = std::move(events.front());
            events.pop_front();
        }
        if (auto owner = e.transfer->owner.lock()) {
            ++depth;
            try {
                owner->deliver(e.transfer, e.state);
            } catch (...) {
                --depth;
                throw;
            }
            --depth;
        }
        if (untilEvent)
            return true;
    }
}

void cancelCommonTransfers()
{
    {
        std::lock_guard<std::mutex> lock(activeMutex);
        for (Transfer* t : active)
            t->cancel = true;
    }
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        ++stops;
    }
    eventArrived.notify_all();
}

std::shared_ptr<vbscript::Object> createHttpRequest(const std::string& progId)
{
    const Flavor flavor = vbscript::sameName(progId, "WinHttp.WinHttpRequest.5.1")   ? Flavor::WinHttp
                          : lower(progId).find("serverxmlhttp") != std::string::npos ? Flavor::ServerXmlHttp
                                                                                     : Flavor::XmlHttp;
    return std::make_shared<HttpRequest>(flavor, progId);
}

std::optional<std::string> fetchAddress(const std::string& address, std::string& error)
{
    CURL* curl = newHandle();
    auto t = std::make_shared<Transfer>();
    t->request.method = "GET";
    t->request.address = address;
    t->request.userAgent = "Mozilla/4.0 (compatible; MSIE 7.0; Quillo wscript)";
    perform(curl, t, Flavor::ServerXmlHttp);
    curl_easy_cleanup(curl);
    if (t->failure) {
        error = t->failure->description;
        return std::nullopt;
    }
    if (t->response.status >= 400) {
        error = std::to_string(t->response.status) + " " + t->response.statusText;
        return std::nullopt;
    }
    return t->response.body;
}

} // namespace activescript
