/*
 * Runs whole browser sign-ins over real loopback sockets, with the test playing the browser.
 * SignInRun starts run_browser_sign_in on another thread, catches the start address it would open,
 * and reads the port and state from it. Tests then send raw requests to that port with
 * http_exchange and compare both the page sent back and the result of the sign-in. A run ends with
 * an accepted callback or at its deadline, and the requests before that must leave it waiting.
 */
#include "lib/signin/signin_bridge.hpp"

// httplib.h brings the system's sockets (BSD or Winsock) and starts Winsock where there is one.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <regex>
#include <vector>

#include "lib/signin/signin_pages.hpp"

namespace corvane::signin {
namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
constexpr int kNoSignal = 0;  // Winsock raises no signal on a closed connection
constexpr int kShutWrite = SD_SEND;
#else
// Sending on a connection the host has already closed then returns an error instead of raising
// SIGPIPE, which would end the test program.
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kShutWrite = SHUT_WR;
#endif

// A plain HTTP client: sends the bytes as given and reads the answer until the host closes.
std::optional<std::string> http_exchange(int port, const std::string& request) {
    socket_t fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Only a failed connection gives nullopt; a host that closes without a word gives an empty
    // string. Tests rely on the difference to tell a closed listener from a silent one.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        httplib::detail::close_socket(fd);
        return std::nullopt;
    }
    // An empty request sends nothing, and the shutdown that follows then shows the host an
    // immediate end of input.
    if (!request.empty()) (void)::send(fd, request.data(), static_cast<int>(request.size()), kNoSignal);
    ::shutdown(fd, kShutWrite);
    std::string answer;
    char buffer[4096];
    // Stops at 0, when the host has closed, and at a negative result, so whatever arrived before
    // an error is still returned.
    for (auto got = ::recv(fd, buffer, sizeof buffer, 0); got > 0; got = ::recv(fd, buffer, sizeof buffer, 0))
        answer.append(buffer, static_cast<size_t>(got));
    httplib::detail::close_socket(fd);
    return answer;
}

// Runs a sign-in on its own thread; the launcher hands over the start address instead of a browser.
struct SignInRun {
    // Declared before result so that it is destroyed after it: the future from std::async waits in
    // its destructor for the sign-in thread, which uses this promise.
    std::promise<std::string> launched;
    std::future<Result<std::string>> result;
    std::string start_address;
    std::chrono::steady_clock::time_point launched_at;
    int port = 0;
    std::string state;

    SignInRun(SignInProvider provider, std::string api_base, std::chrono::milliseconds deadline = 10s) {
        SignInOptions options;
        options.deadline = deadline;
        // The lambda keeps this, so the object has to stay where it was built while the sign-in
        // runs.
        options.launch_browser = [this](const std::string& address) {
            // Written before set_value, which hands it over to the waiting thread together with
            // the address.
            launched_at = std::chrono::steady_clock::now();
            launched.set_value(address);
        };
        result = std::async(std::launch::async, [provider = std::move(provider), api_base = std::move(api_base),
                                                 options] { return run_browser_sign_in(provider, api_base, options); });
        // Waits for the launcher, so port and state are known by the time the constructor returns.
        start_address = launched.get_future().get();
        std::smatch found;
        // The state must be lower-case hex and end the address. Without a match, port stays 0 and
        // state stays empty.
        if (std::regex_search(start_address, found, std::regex("port=([0-9]+)&state=([0-9a-f]+)$"))) {
            port = std::stoi(found[1]);
            state = found[2];
        }
    }

    /// The request with every "{S}" replaced by this run's state.
    std::string with_state(std::string request) const {
        // Ends because a state holds only hex digits and so never brings in a new "{S}".
        for (auto at = request.find("{S}"); at != std::string::npos; at = request.find("{S}"))
            request.replace(at, 3, state);
        return request;
    }
};

// An answer without a line end is returned whole, since substr accepts npos as a length.
std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

struct CallbackCase {
    const char* name;
    std::vector<std::string> requests;  ///< the last one ends the wait
    bool succeeds;
    std::string reply;  ///< the ticket, or the failure text
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CallbackCase& c, std::ostream* os) { *os << c.name; }

class Callback : public ::testing::TestWithParam<CallbackCase> {};

TEST_P(Callback, AnswersEachRequestAndEndsWithTheLastOne) {
    const auto& c = GetParam();
    SignInRun run(google_provider(), "https://svc.example");
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
        auto answer = http_exchange(run.port, run.with_state(c.requests[i]));
        ASSERT_TRUE(answer) << "request " << i;
        if (i + 1 < c.requests.size()) {
            EXPECT_EQ(*answer, kNotFoundResponse) << c.requests[i];
            // A wait of zero only polls: timeout means the sign-in thread has not finished.
            EXPECT_EQ(run.result.wait_for(0ms), std::future_status::timeout) << "the wait must go on";
        } else {
            EXPECT_EQ(status_line(*answer), "HTTP/1.1 200 OK");
        }
    }
    // Waits for the sign-in to return, so the connection attempt below comes after the listener
    // should have gone.
    auto result = run.result.get();
    ASSERT_EQ(result.ok(), c.succeeds) << (result.ok() ? *result : result.error());
    EXPECT_EQ(result.ok() ? *result : result.error(), c.reply);
    EXPECT_FALSE(http_exchange(run.port, run.with_state("GET /callback?state={S}&ticket=late HTTP/1.1\r\n\r\n")))
        << "the listener must be closed";
}

// The first case sends seven requests and shows that a ticket counts only on /callback: T-0 on "/"
// is passed over and T-1 is taken. In values "+" becomes a space and %41 becomes "A", while %zz,
// %4g and %4 are not two hex digits and stay as they are. Keys are compared undecoded, so %74icket
// is not a ticket. A ticket without "=" counts as present and empty, and so still beats an error.
// The stray %FF turns into U+FFFD, the bytes EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    SignIn, Callback,
    ::testing::Values(
        CallbackCase{
            "IconAndOtherPathsGet404",
            {"GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "GET /cb?state={S} HTTP/1.1\r\n\r\n",
             "GET\r\n\r\n", "", "GET /callback?state={S} HTTP/1.1\r\n\r\n",
             "GET /?state={S}&ticket=T-0 HTTP/1.1\r\n\r\n", "GET /callback?state={S}&ticket=T-1 HTTP/1.1\r\n\r\n"},
            true,
            "T-1"},
        CallbackCase{"TicketBeatsError", {"GET /callback?state={S}&error=no&ticket=T-2 HTTP/1.1\r\n\r\n"}, true, "T-2"},
        CallbackCase{"PlusAndPercentDecoded", {"GET /callback?state={S}&ticket=a+b%41 HTTP/1.1\r\n\r\n"}, true, "a bA"},
        CallbackCase{
            "InvalidPercentKept", {"GET /callback?ticket=%zz%4g%4&state={S} HTTP/1.1\r\n\r\n"}, true, "%zz%4g%4"},
        CallbackCase{"FirstPairWinsAndKeysAreNotDecoded",
                     {"GET /callback?state={S}&%74icket=x&ticket=first&ticket=second HTTP/1.1\r\n\r\n"},
                     true,
                     "first"},
        CallbackCase{
            "TicketWithoutEqualsIsEmpty", {"GET /callback?state={S}&ticket&error=x HTTP/1.1\r\n\r\n"}, true, ""},
        CallbackCase{"BadUtf8IsReplaced",
                     {"GET /callback?state={S}&ticket=%E4%B8%AD%FF HTTP/1.1\r\n\r\n"},
                     true,
                     "中\xEF\xBF\xBD"},
        CallbackCase{"ErrorFailsWithTheDecodedText",
                     {"GET /callback?state={S}&error=%E7%94%A8%E6%88%B7%E5%8F%96%E6%B6%88+(denied) HTTP/1.1\r\n\r\n"},
                     false,
                     "用户取消 (denied)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignIn, StartAddressHasOneSlashBeforeApiAndAFreshState) {
    // The base address ends in two slashes on purpose; both must be gone from the start address.
    SignInRun run(google_provider(), "https://svc.example//");
    EXPECT_EQ(run.state.size(), 32u) << "128 random bits";
    EXPECT_EQ(run.start_address,
              "https://svc.example/api/auth/google/start?port=" + std::to_string(run.port) + "&state=" + run.state);
    SignInRun other(google_provider(), "https://svc.example");
    EXPECT_NE(other.state, run.state);
    // Both runs are brought to an end, otherwise their destructors would wait for the 10 second
    // deadline.
    for (auto* r : {&run, &other}) {
        ASSERT_TRUE(http_exchange(r->port, r->with_state("GET /callback?state={S}&ticket=t HTTP/1.1\r\n\r\n")));
        EXPECT_TRUE(r->result.get().ok());
    }
}

// A page can send the browser to the listener with a ticket of its own account (login CSRF); only
// the callback carrying this sign-in's state is taken.
TEST(SignIn, ACallbackWithoutThisSignInsStateIsRefused) {
    SignInRun run(google_provider(), "https://svc.example");
    // Same length and same first 31 digits, with only the last one changed, so a comparison of a
    // prefix or of the length would not notice it.
    const std::string wrong = run.state.substr(0, 31) + (run.state.back() == '0' ? "1" : "0");
    // The state is missing, wrong, empty, or right with one character too many. The last carries
    // an error instead of a ticket, so a failure cannot be forced from outside either.
    for (const std::string& forged :
         std::vector<std::string>{"GET /callback?ticket=attacker HTTP/1.1\r\n\r\n",
                                  "GET /callback?state=" + wrong + "&ticket=attacker HTTP/1.1\r\n\r\n",
                                  "GET /callback?state=&ticket=attacker HTTP/1.1\r\n\r\n",
                                  "GET /callback?state=" + run.state + "x&error=x HTTP/1.1\r\n\r\n"}) {
        auto answer = http_exchange(run.port, forged);
        ASSERT_TRUE(answer) << forged;
        EXPECT_NE(answer->find("这个登录请求不是由 Corvane 发起的"), std::string::npos) << forged;
        EXPECT_EQ(run.result.wait_for(0ms), std::future_status::timeout) << "the wait must go on";
    }
    // The genuine callback still succeeds after four refusals, so they use up nothing.
    ASSERT_TRUE(http_exchange(run.port, run.with_state("GET /callback?state={S}&ticket=mine HTTP/1.1\r\n\r\n")));
    EXPECT_EQ(*run.result.get(), "mine");
}

TEST(SignIn, PagesAreExactAndTheErrorTextIsEscaped) {
    const std::string style =
        "<style>body{font-family:-apple-system,sans-serif;display:grid;place-items:center;height:100vh;margin:0;"
        "color:#111}.card{text-align:center}h1{font-size:20px}p{color:#666;font-size:13px}</style>";
    auto response = [](const std::string& page) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
               std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
    };

    SignInRun ok(alipay_provider("https://svc.example"), "https://svc.example");
    EXPECT_EQ(*http_exchange(ok.port, ok.with_state("GET /callback?state={S}&ticket=t HTTP/1.1\r\n\r\n")),
              response("<!doctype html><meta charset=utf-8><title>支付宝 登录成功</title>" + style +
                       "<div class=card><h1>支付宝 登录成功</h1><p>已授权，请回到 Corvane。</p></div>"));

    SignInRun bad(google_provider(), "https://svc.example");
    // The text is percent-decoded first and escaped afterwards, so %3C becomes "<" and then "&lt;"
    // in the page.
    EXPECT_EQ(
        *http_exchange(bad.port, bad.with_state("GET /callback?state={S}&error=%3Cscript%3Ealert('x')%3C/script%3E+"
                                                "%26+%22q%22 HTTP/1.1\r\n\r\n")),
        response("<!doctype html><meta charset=utf-8><title>Google 登录未完成</title>" + style +
                 "<div class=card><h1>Google 登录未完成</h1><p>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; "
                 "&amp; &quot;q&quot;</p></div>"));
    // The caller gets the decoded text without the HTML escapes, which belong to the page alone.
    EXPECT_EQ(bad.result.get().error(), "<script>alert('x')</script> & \"q\"");
}

TEST(SignIn, GivesUpAtTheDeadlineWithTheAlipayText) {
    // Short enough to keep the test quick, yet it leaves time for the request below to be answered
    // before the wait ends.
    const auto deadline = 400ms;
    SignInRun run(alipay_provider("https://svc.example"), "https://svc.example", deadline);
    // A request without a ticket does not end the wait.
    EXPECT_EQ(*http_exchange(run.port, "GET /favicon.ico HTTP/1.1\r\n\r\n"), kNotFoundResponse);
    auto result = run.result.get();
    ASSERT_FALSE(result.ok());
    // Measured from the launcher call, so time spent setting up the listener does not count
    // towards the 400 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - run.launched_at, deadline) << "not before the deadline";
    // The callback address in the text is the provider's base address followed by
    // /api/auth/alipay/callback, and the line break with its indentation must match too.
    EXPECT_EQ(result.error(),
              "支付宝授权未完成。若浏览器提示 E004，请在支付宝开放平台把「授权回调地址」\n"
              "                 设为 https://svc.example/api/auth/alipay/callback 后再试。");
}

}  // namespace
}  // namespace corvane::signin
