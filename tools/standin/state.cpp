/*
 * Keeps users, tokens and authorization codes in memory and supplies the helpers that routes use
 * to decode input and write JSON answers. Tokens are random strings that serve as keys into maps,
 * where the user, scope and expiry are looked up; nothing is encoded in the token itself. Expiry
 * is judged against now(), which tests can shift. Identity data is guarded by identity_mutex_, and
 * methods that need another locking method release it first.
 */
#include "standin/state.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace standin {

namespace {

// The last two characters, "-" and "_", need no escaping in a URL, so tokens can be put into
// queries as they are.
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

void fill_random(unsigned char* out, std::size_t n) {
    // Throws rather than going on with a predictable buffer.
    if (RAND_bytes(out, static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes");
}

// Leaves out the "=" padding: one leftover byte becomes 2 characters and two become 3. So 32 bytes
// give 10 groups of 4 plus 3, or 43 characters.
std::string base64url(const unsigned char* data, std::size_t n) {
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += kUrlSafe[(v >> s) & 63];
    }
    if (n - i == 1) {
        unsigned v = data[i] << 16;
        out += kUrlSafe[(v >> 18) & 63];
        out += kUrlSafe[(v >> 12) & 63];
    } else if (n - i == 2) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        out += kUrlSafe[(v >> 18) & 63];
        out += kUrlSafe[(v >> 12) & 63];
        out += kUrlSafe[(v >> 6) & 63];
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Fails as a whole on a bad escape, so callers never get half-decoded text. "%2F" gives 2 * 16 +
// 15 = 47, which is "/".
std::optional<std::string> strict_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must be inside the text: "%41" has size 3 and passes at i = 0, while
            // "%4" has size 2 and fails.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Takes no lock, so it can be called with identity_mutex_ held, as authorized_user() does.
std::int64_t State::now() const {
    auto wall = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    return wall + clock_offset_.load();
}

// Shifts add up over calls. Moving forward by a token's lifetime expires it without waiting.
void State::advance_clock(std::int64_t seconds) { clock_offset_ += seconds; }

std::string State::random_token(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    fill_random(buf.data(), buf.size());
    return base64url(buf.data(), buf.size());
}

std::string State::new_uuid() {
    unsigned char b[16];
    fill_random(b, sizeof b);
    // Sets the version digit to 4 and, in the next line, the variant bits to binary 10: 0xab
    // becomes 0x4b in byte 6, and 0xff becomes 0xbf in byte 8.
    b[6] = (b[6] & 0x0f) | 0x40;
    b[8] = (b[8] & 0x3f) | 0x80;
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the usual 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 15];
    }
    return out;
}

std::string State::new_id(std::string_view prefix) {
    // 18 bytes are six full groups, so the random part has 24 characters.
    return std::string(prefix) + "_" + random_token(18);
}

void State::add_user(User user) {
    std::lock_guard lock(identity_mutex_);
    // The first user added becomes the current one. The id is copied here because the next line
    // moves the user away.
    if (users_.empty()) current_user_ = user.id;
    users_.push_back(std::move(user));
}

std::optional<User> State::user(const std::string& id) const {
    std::lock_guard lock(identity_mutex_);
    for (const auto& u : users_)
        if (u.id == id) return u;
    return std::nullopt;
}

std::vector<User> State::users() const {
    std::lock_guard lock(identity_mutex_);
    return users_;
}

// The lambda copies the id and releases the lock before user() takes it; holding it across the
// call would lock the same mutex twice on one thread.
std::optional<User> State::current_user() const { return user([this] {
    std::lock_guard lock(identity_mutex_);
    return current_user_;
}()); }

// An unknown id changes nothing and returns false.
bool State::set_current_user(const std::string& id) {
    std::lock_guard lock(identity_mutex_);
    bool known = std::any_of(users_.begin(), users_.end(), [&](const User& u) { return u.id == id; });
    if (known) current_user_ = id;
    return known;
}

void State::set_token_lifetime(std::int64_t seconds) {
    std::lock_guard lock(identity_mutex_);
    token_lifetime_ = seconds;
}

std::int64_t State::token_lifetime() const {
    std::lock_guard lock(identity_mutex_);
    return token_lifetime_;
}

// Random strings are made before the lock to keep it short. The lifetime is read as a field
// because token_lifetime() would lock again.
TokenPair State::issue(const std::string& user_id, const std::string& client_id,
                       const std::string& scope, bool with_refresh) {
    TokenPair pair;
    pair.access = "vx_at_" + random_token(32);
    if (with_refresh) pair.refresh = "vx_rt_" + random_token(32);
    std::int64_t now_s = now();
    std::lock_guard lock(identity_mutex_);
    access_[pair.access] = AccessRecord{user_id, scope, now_s + token_lifetime_};
    if (with_refresh) refresh_[pair.refresh] = RefreshRecord{client_id, scope, user_id, false};
    return pair;
}

// Issues for the current user with a fixed scope and its own lifetime instead of the configured
// one. An expires_in of 0 or less gives an access token that is already expired, handy for testing
// refresh.
TokenPair State::issue_tokens(std::int64_t expires_in) {
    auto u = current_user();
    std::string user_id = u ? u->id : std::string();
    TokenPair pair;
    pair.access = "vx_at_" + random_token(32);
    pair.refresh = "vx_rt_" + random_token(32);
    std::int64_t now_s = now();
    std::lock_guard lock(identity_mutex_);
    const std::string scope = "email profile user:org:read offline_access";
    access_[pair.access] = AccessRecord{user_id, scope, now_s + expires_in};
    refresh_[pair.refresh] = RefreshRecord{client_id, scope, user_id, false};
    return pair;
}

void State::accept_token(std::string token) {
    std::lock_guard lock(identity_mutex_);
    accepted_.insert(std::move(token));
}

std::optional<User> State::authorized_user(const httplib::Request& req) const {
    std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "bearer ";
    // Refuses a header with nothing after the scheme: "Bearer " has exactly 7 characters.
    if (header.size() <= scheme.size()) return std::nullopt;
    // The scheme is compared without regard to case; the token after it must match exactly.
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) return std::nullopt;
    std::string token = header.substr(scheme.size());
    std::string user_id;
    {
        std::lock_guard lock(identity_mutex_);
        if (accepted_.contains(token)) {
            // An accepted token has no owner or expiry and acts as whoever is current now, so
            // set_current_user() changes its user. Issued tokens stay with the user they were made
            // for.
            user_id = current_user_;
        } else {
            auto it = access_.find(token);
            // The expiry second itself is too late: a token issued at 1000 for 60 seconds works at
            // 1059 and is refused at 1060.
            if (it == access_.end() || it->second.expires_at <= now()) return std::nullopt;
            user_id = it->second.user_id;
        }
    }
    return user(user_id);
}

void State::script_authorize_error(std::string error, std::string description) {
    std::lock_guard lock(identity_mutex_);
    // Holds one error only; a second call replaces one not yet taken.
    authorize_error_ = std::pair{std::move(error), std::move(description)};
}

std::optional<std::pair<std::string, std::string>> State::take_authorize_error() {
    std::lock_guard lock(identity_mutex_);
    // Reads and clears in one step, so the error is given out once.
    return std::exchange(authorize_error_, std::nullopt);
}

std::string State::store_code(AuthCode code) {
    std::string id = random_token(24);
    std::lock_guard lock(identity_mutex_);
    codes_[id] = std::move(code);
    return id;
}

// A code works once: it is erased as it is taken, and a second try looks like an unknown code.
std::optional<State::AuthCode> State::take_code(const std::string& code) {
    std::lock_guard lock(identity_mutex_);
    auto it = codes_.find(code);
    if (it == codes_.end()) return std::nullopt;
    AuthCode found = std::move(it->second);
    codes_.erase(it);
    return found;
}

// Marks the record as used under the lock, so of two simultaneous calls with one token only one
// succeeds. The record stays in the map, and the caller cannot tell a used token from an unknown
// one.
std::optional<State::RefreshRecord> State::redeem_refresh(const std::string& token) {
    std::lock_guard lock(identity_mutex_);
    auto it = refresh_.find(token);
    if (it == refresh_.end() || it->second.used) return std::nullopt;
    it->second.used = true;
    return it->second;
}

// ---- helpers ----

void send_json(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(vaxel::compact(body), "application/json");
}

void send_error(httplib::Response& res, int status, std::string_view code, std::string_view message) {
    send_json(res, status, Json{{"error", code}, {"message", message}});
}

// On false the 401 is already written, so the caller should return without touching the response.
bool require_auth(const State& state, const httplib::Request& req, httplib::Response& res) {
    if (state.authorized(req)) return true;
    res.set_header("WWW-Authenticate", R"(Bearer error="invalid_token")");
    send_error(res, 401, "unauthorized", "missing, unknown or expired access token");
    return false;
}

// One bad escape leaves the whole text as it came: "a%20b%" is returned unchanged, not as "a b%".
std::string decode_component(std::string_view text, bool plus_is_space) {
    auto decoded = strict_decode(text, plus_is_space);
    return decoded ? *decoded : std::string(text);
}

// "a=1&&b=%20&c" gives a = "1", b = " " and c = "". An empty body is a valid empty list, while one
// bad escape anywhere rejects the whole body.
std::optional<std::vector<std::pair<std::string, std::string>>> parse_form(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!body.empty()) {
        auto amp = body.find('&');
        std::string_view piece = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        if (piece.empty()) continue;
        // Only the first "=" separates, so "a=b=c" has the value "b=c".
        auto eq = piece.find('=');
        auto name = strict_decode(piece.substr(0, eq), true);
        auto value = strict_decode(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1), true);
        if (!name || !value) return std::nullopt;
        pairs.emplace_back(std::move(*name), std::move(*value));
    }
    return pairs;
}

}  // namespace standin
