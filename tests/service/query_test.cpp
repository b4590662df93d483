// The API's query parsing, the times it reads, and the other texts the
// service reads from outside: Basic credentials and its command line.
#include <gtest/gtest.h>

#include <ctime>

#include "auth.h"
#include "csv.h"
#include "options.h"
#include "query/api_query.h"
#include "query/query_string.h"
#include "query/time_text.h"

namespace talvod {
namespace {

// Table-driven tests of the service's text parsers: query strings, time texts, events and
// availability queries, Basic Authorization headers, CSV records and the command line. Relative
// times are resolved against the fixed kNow so expected values are exact; only the zone-less case
// depends on the machine's local zone. Refused inputs are checked by a substring of the error
// message, not by the whole text, so the wording around that substring may change freely.
constexpr std::int64_t kNow = 1714564800000; // 2024-05-01T12:00:00Z

TEST(QueryStringTest, DecodesAndRefusesWhatIsMalformed) {
    // The empty pair between "&&" is skipped, "+" decodes to a space, and the percent escapes are
    // decoded as UTF-8 bytes.
    QueryParams ok = ParseQueryString("group=%E4%BC%9A%E8%AE%AE+1&&mac=02-54-56-00-00-01", {"group", "mac"});
    ASSERT_EQ(ok.error, "");
    EXPECT_EQ(*ok.Get("group"), "会议 1");
    EXPECT_EQ(*ok.Get("mac"), "02-54-56-00-00-01");

    struct Case {
        const char *query;
        const char *error_part;
    };
    const Case refused[] = {
        {"since=1&since=2", "given twice"},
        {"sinse=1", "unknown query parameter \"sinse\""},
        {"=5", "without a name"},
        {"since=%zz", "bad percent escape"},
        {"since=%4", "bad percent escape"},
        {"since=%00", "bad percent escape"},
    };
    for (const Case &c : refused) {
        QueryParams params = ParseQueryString(c.query, {"since"});
        EXPECT_NE(params.error.find(c.error_part), std::string::npos) << c.query << ": " << params.error;
    }
    // With false as the second argument a "+" stays literal instead of becoming a space.
    EXPECT_EQ(*PercentDecode("a+b", false), "a+b") << "a path keeps its plus signs";
    // The explicit length makes the NUL part of the input.
    EXPECT_FALSE(PercentDecode(std::string_view("a\0b", 3)).has_value()) << "a NUL byte as it stands, too";
}

TEST(TimeTextTest, ReadsEveryFormAndRefusesTheRest) {
    std::string error;
    struct Case {
        const char *text;
        std::int64_t ms;
    };
    // Relative forms count back from kNow: "-7d" and "-1w" are both 7 × 86400000 = 604800000 ms
    // earlier. "1714564800.25" is seconds with a fraction, so kNow + 250 ms. "14:00+02:00" is
    // 12:00 UTC, and "04:30-0730" is 04:30 + 7:30 = 12:00 UTC, with seconds left out and no colon
    // in the offset.
    const Case read[] = {
        {"now", kNow},
        {"-90s", kNow - 90000},
        {"-2h", kNow - 7200000},
        {"-7d", kNow - 7 * 86400000LL},
        {"-1w", kNow - 7 * 86400000LL},
        {"1714564800", kNow},
        {"1714564800.25", kNow + 250},
        {"2024-05-01T12:00:00Z", kNow},
        {"2024-05-01t12:00:00.5z", kNow + 500},
        {"2024-05-01T14:00:00+02:00", kNow},
        {"2024-05-01 04:30-0730", kNow},
        {"2024-02-29T00:00:00Z", 1709164800000},
    };
    for (const Case &c : read) {
        std::optional<std::int64_t> ms = ParseTimeText(c.text, kNow, error);
        ASSERT_TRUE(ms.has_value()) << c.text << ": " << error;
        EXPECT_EQ(*ms, c.ms) << c.text;
    }
    // tm_year counts from 1900 and tm_mon from zero. A tm_isdst of -1 lets mktime decide daylight
    // saving, so the expected value follows the machine's zone.
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 4;
    local.tm_mday = 1;
    local.tm_hour = 14;
    local.tm_isdst = -1;
    EXPECT_EQ(ParseTimeText("2024-05-01 14:00", kNow, error), std::mktime(&local) * 1000LL) << "no zone: local time";

    // Refused inputs include "-2" with no unit, "2h" with no minus, an offset of 24 hours, a time
    // before the epoch, trailing junk and a five-digit year.
    for (const char *bad : {"", "yesterday", "-2", "-2y", "2h", "2023-02-29", "2024-13-01", "2024-05-01T25:00",
                            "2024-05-01T12:00:00+24:00", "1969-12-31T23:59:59Z", "99999999999999", "-99999999999w",
                            "2024-05-01T12:00:00Zjunk", "1.2.3", "10000-01-01"}) {
        EXPECT_FALSE(ParseTimeText(bad, kNow, error).has_value()) << bad;
        EXPECT_NE(error.find("is no time"), std::string::npos) << bad;
    }
}

TEST(TimeTextTest, WritesLocalTimeWithItsOffsetAndReadsItBack) {
    std::string error;
    std::string text = FormatTime(kNow + 123);
    EXPECT_EQ(text.size(), 29u) << text;
    // Reading the text back with now set to 0 must give kNow + 123, so the text keeps milliseconds
    // and its offset.
    EXPECT_EQ(ParseTimeText(text, 0, error), kNow + 123) << text;
}

TEST(ApiQueryTest, EventQueries) {
    EventsQuery query;
    ASSERT_EQ(ParseEventsQuery("since=-1h&until=now&limit=5", kNow, query), "");
    // "-1h" is 3600000 ms before kNow.
    EXPECT_EQ(query.since, kNow - 3600000);
    EXPECT_EQ(query.until, kNow);
    EXPECT_EQ(query.limit, 5);
    EventsQuery defaults;
    ASSERT_EQ(ParseEventsQuery("", kNow, defaults), "");
    EXPECT_FALSE(defaults.since.has_value());
    EXPECT_EQ(defaults.limit, kDefaultEventLimit);

    // Refused: a limit that is 0, above 10000 or not a number, since after until, the parameter
    // from (events take since and until), and an unreadable time.
    for (const char *bad : {"limit=0", "limit=10001", "limit=ten", "limit=-1", "since=now&until=-1h", "from=-1h",
                            "since=soon"}) {
        EventsQuery refused;
        EXPECT_NE(ParseEventsQuery(bad, kNow, refused), "") << bad;
    }
}

TEST(ApiQueryTest, AvailabilityQueries) {
    AvailabilityQuery query;
    ASSERT_EQ(ParseAvailabilityQuery("mac=02-54-56-0a-00-01&format=csv", kNow, query), "");
    // Dashes are turned into colons and the hex is uppercased.
    EXPECT_EQ(query.mac, "02:54:56:0A:00:01");
    EXPECT_TRUE(query.csv);
    EXPECT_EQ(query.to, kNow);
    // With no from or to the window ends at kNow and spans kDefaultAvailabilityWindowMs.
    EXPECT_EQ(query.from, kNow - kDefaultAvailabilityWindowMs);

    struct Case {
        const char *query;
        const char *error_part;
    };
    const Case refused[] = {
        {"from=now&to=-1h", "later than from"},
        {"group=a&mac=02:54:56:00:00:01", "not both"},
        {"mac=02:54:56:00:00", "no MAC address"},
        {"mac=02:54:56:00:00:0g", "no MAC address"},
        {"mac=02:54-56:00:00:01", "no MAC address"},
        {"group=", "give a group name"},
        {"format=xml", "csv or json"},
        {"to=tomorrow", "is no time"},
    };
    for (const Case &c : refused) {
        AvailabilityQuery bad;
        std::string error = ParseAvailabilityQuery(c.query, kNow, bad);
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.query << ": " << error;
    }
}

TEST(BasicAuthorizationTest, SplitsAtTheFirstColon) {
    // A password may itself contain colons, because only the first colon splits user from
    // password.
    std::optional<BasicCredentials> admin = ParseBasicAuthorization("Basic YWRtaW46cGU6bHVu"); // admin:pe:lun
    ASSERT_TRUE(admin.has_value());
    EXPECT_EQ(admin->user, "admin");
    EXPECT_EQ(admin->password, "pe:lun");
    // The scheme matches in any case, and extra spaces around the token are tolerated.
    std::optional<BasicCredentials> chinese = ParseBasicAuthorization("basic  5byg5LiJOng= "); // 张三:x
    ASSERT_TRUE(chinese.has_value());
    EXPECT_EQ(chinese->user, "张三");
    EXPECT_EQ(chinese->password, "x");
    // Refused: no header, no token, another scheme, and tokens that are invalid or do not decode
    // to a proper user and password pair.
    for (const char *bad : {"", "Basic", "Bearer YWRtaW46cGVsdW4=", "Basic YWRtaW4=", "Basic ####", "Basic YWRtaW46c",
                            "Basic YQBiOmM="}) {
        EXPECT_FALSE(ParseBasicAuthorization(bad).has_value()) << bad;
    }
}

TEST(CsvTest, QuotesWhatNeedsQuoting) {
    // Fields with no comma, quote, CR or LF are written bare, including empty and UTF-8 fields,
    // and each record ends in CRLF.
    EXPECT_EQ(CsvRecord({"a", "b c", "", "会议室"}), "a,b c,,会议室\r\n");
    // A comma, quote, LF or CR makes a field quoted, and its inner quotes are doubled.
    EXPECT_EQ(CsvRecord({"x,y", "say \"hi\"", "two\nlines", "cr\r"}),
              "\"x,y\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\"\r\n");
}

TEST(OptionsTest, ReadsTheCommandLine) {
    std::string error;
    std::optional<Options> options =
        ParseOptions({"--data", "/var/lib/talvod", "--listen=0.0.0.0:9000", "--metrics-listen", "127.0.0.2:9100",
                      "--refresh-ms", "250", "--announce-ms=1000", "--retention-days", "30"},
                     error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->data_dir, "/var/lib/talvod");
    EXPECT_EQ(options->listen.Text(), "0.0.0.0:9000");
    EXPECT_EQ(options->metrics_listen->Text(), "127.0.0.2:9100");
    EXPECT_EQ(options->refresh.count(), 250);
    EXPECT_EQ(options->announce.count(), 1000);
    EXPECT_EQ(options->retention_days, 30);

    struct Case {
        std::vector<std::string> args;
        const char *error_part;
    };
    // --data is required, a listen address must be dotted IPv4 with a non-zero port, --refresh-ms
    // starts at 100, --retention-days starts at 1, and unknown options are named in the error.
    const Case refused[] = {
        {{}, "--data DIR"},
        {{"--data"}, "needs a value"},
        {{"--data", "d", "--listen", "localhost:80"}, "dotted IPv4"},
        {{"--data", "d", "--listen", "127.0.0.1:0"}, "dotted IPv4"},
        {{"--data", "d", "--refresh-ms", "50"}, "from 100"},
        {{"--data", "d", "--retention-days", "0"}, "from 1"},
        {{"--data", "d", "--verbose"}, "unknown option --verbose"},
    };
    for (const Case &c : refused) {
        std::string message;
        EXPECT_FALSE(ParseOptions(c.args, message).has_value());
        EXPECT_NE(message.find(c.error_part), std::string::npos) << message;
    }
}

} // namespace
} // namespace talvod
