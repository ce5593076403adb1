// The reading rules that every record follows: value kinds, nulls, names, lists,
// nesting depth and the shape of the text as a whole.

#include "records/NewIssueBody.h"
#include "records/ReplyContracts.h"

#include <QtTest>

using namespace Quorvel;

namespace {

// Reads text as the named root record kind through the combined configuration and
// returns the error (empty when the read succeeded).
QString ReadError(const QString& kind, const QByteArray& text)
{
    // Each kind name maps to one root record type read through the combined configuration; the
    // returned error is empty on success.
    const auto& options = ReplyContracts::Options();
    if (kind == "Settings")
        return options.Read<Settings>(text).Error;
    if (kind == "Account")
        return options.Read<Account>(text).Error;
    if (kind == "Projects")
        return options.Read<Projects>(text).Error;
    if (kind == "Issues")
        return options.Read<Issues>(text).Error;
    if (kind == "IssueRoot")
        return options.Read<IssueRoot>(text).Error;
    if (kind == "IssueStatuses")
        return options.Read<IssueStatuses>(text).Error;
    if (kind == "Trackers")
        return options.Read<Trackers>(text).Error;
    if (kind == "Memberships")
        return options.Read<Memberships>(text).Error;
    if (kind == "TimeEntries")
        return options.Read<TimeEntries>(text).Error;
    if (kind == "NewTimeEntryResponse")
        return options.Read<NewTimeEntryResponse>(text).Error;
    if (kind == "CreatedIssue")
        return options.Read<CreatedIssue>(text).Error;
    // NewIssue is read through its own contract rather than the combined ReplyContracts options.
    if (kind == "NewIssue")
        return NewIssueContract::Default().NewIssue.Read(text).Error;
    // qFatal ends the test run, so a misspelled kind in a data row fails loudly instead of passing
    // as an empty error.
    qFatal("unknown kind %s", qPrintable(kind));
    return {};
}

// Wraps the given member text in {"IssueTime":{…}} under Settings. The result is null when the
// read fails or IssueTime is absent; an empty member gives {"IssueTime":{}} and so a default
// Timer.
std::shared_ptr<Timer> ReadTimer(const QByteArray& member)
{
    auto result = ReplyContracts::Options().Read<Settings>("{\"IssueTime\":{" + member + "}}");
    return result.Record ? result.Record->IssueTime : nullptr;
}

// Builds that many nested empty arrays, e.g. Nested(2) is "[[]]", adding that many levels of
// depth.
QByteArray Nested(int arrays)
{
    return QByteArray(arrays, '[') + QByteArray(arrays, ']');
}

} // namespace

class JsonReadingRules : public QObject
{
    Q_OBJECT

private slots:
    void integerForms_data();
    void integerForms();
    void acceptsOrRejects_data();
    void acceptsOrRejects();
    void failedReadReturnsNoRecordAndSaysWhere();
    void nullTextGivesNoRecordWithoutError();
    void emptyObjectKeepsConstructorDefaults();
    void stringsKeepNullApartFromEmpty();
    void numbersAndBooleans();
    void namesMatchCaseSensitivelyAndLaterOccurrenceWins();
    void unknownMembersAreSkippedHoweverDeep();
    void listsNullEmptyAndNullElements();
    void anyValueKeptWholeAsCompactText();
    void depthAboveSixtyFourIsRejected();
    void manyDistinctAndRepeatedStringsReadBackExactly();
};

// Issue is a 32-bit member and Seconds a 64-bit one. Each accepts exactly its type's range and
// refuses one past either end. A number with a fraction or exponent is refused even when its value
// is whole (7.0, 7e0), and so are strings, null, booleans and arrays. The expected value is only
// read on accepted rows.
void JsonReadingRules::integerForms_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("32-bit 7") << QByteArray("\"Issue\":7") << true << qint64(7);
    QTest::newRow("32-bit -7") << QByteArray("\"Issue\":-7") << true << qint64(-7);
    // -0 is accepted and reads as plain 0.
    QTest::newRow("32-bit -0") << QByteArray("\"Issue\":-0") << true << qint64(0);
    QTest::newRow("32-bit max") << QByteArray("\"Issue\":2147483647") << true << qint64(2147483647);
    QTest::newRow("32-bit min") << QByteArray("\"Issue\":-2147483648") << true << qint64(-2147483648LL);
    QTest::newRow("32-bit 2147483648") << QByteArray("\"Issue\":2147483648") << false << qint64(0);
    QTest::newRow("32-bit -2147483649") << QByteArray("\"Issue\":-2147483649") << false << qint64(0);
    QTest::newRow("32-bit 5000000000") << QByteArray("\"Issue\":5000000000") << false << qint64(0);
    QTest::newRow("32-bit 7.0") << QByteArray("\"Issue\":7.0") << false << qint64(0);
    QTest::newRow("32-bit 7e0") << QByteArray("\"Issue\":7e0") << false << qint64(0);
    QTest::newRow("32-bit 7E+0") << QByteArray("\"Issue\":7E+0") << false << qint64(0);
    QTest::newRow("32-bit string") << QByteArray("\"Issue\":\"7\"") << false << qint64(0);
    QTest::newRow("32-bit null") << QByteArray("\"Issue\":null") << false << qint64(0);
    QTest::newRow("32-bit true") << QByteArray("\"Issue\":true") << false << qint64(0);
    QTest::newRow("32-bit array") << QByteArray("\"Issue\":[7]") << false << qint64(0);
    QTest::newRow("32-bit 2^64-1") << QByteArray("\"Issue\":18446744073709551615") << false << qint64(0);
    QTest::newRow("64-bit 5000000000")
        << QByteArray("\"Seconds\":5000000000") << true << qint64(5000000000LL);
    QTest::newRow("64-bit max") << QByteArray("\"Seconds\":9223372036854775807") << true
                                << std::numeric_limits<qint64>::max();
    QTest::newRow("64-bit min") << QByteArray("\"Seconds\":-9223372036854775808") << true
                                << std::numeric_limits<qint64>::min();
    QTest::newRow("64-bit 2^63") << QByteArray("\"Seconds\":9223372036854775808") << false << qint64(0);
    QTest::newRow("64-bit 7.0") << QByteArray("\"Seconds\":7.0") << false << qint64(0);
    QTest::newRow("64-bit 7e0") << QByteArray("\"Seconds\":7e0") << false << qint64(0);
    QTest::newRow("64-bit string") << QByteArray("\"Seconds\":\"7\"") << false << qint64(0);
    QTest::newRow("64-bit null") << QByteArray("\"Seconds\":null") << false << qint64(0);
}

// On accepted rows the field to compare is chosen by the member name the row used; Issue is
// widened to qint64 so one expected column serves both sizes.
void JsonReadingRules::integerForms()
{
    QFETCH(QByteArray, member);
    QFETCH(bool, accepted);
    QFETCH(qint64, expected);

    auto result = ReplyContracts::Options().Read<Settings>("{\"IssueTime\":{" + member + "}}");
    QCOMPARE(result.Ok(), accepted);
    if (!accepted) {
        QVERIFY(!result.Record);
        return;
    }
    const Timer& timer = *result.Record->IssueTime;
    QCOMPARE(member.startsWith("\"Issue\"") ? qint64(timer.Issue) : timer.Seconds, expected);
}

// Whether null is allowed belongs to the member in its record, not to its name. An id refuses null
// under assigned_to and allowed_statuses but takes it under author and watchers. Under
// CreatedIssue's author it refuses null again, and done_ratio is refused in Issues but allowed in
// CreatedIssue.
void JsonReadingRules::acceptsOrRejects_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");

    // JSON null: plain value kinds refuse it, nullable ones, strings, records, lists and
    // any-value members take it as no value.
    QTest::newRow("null done_ratio") << "Issues" << QByteArray(R"({"issues":[{"done_ratio":null}]})")
                                     << false;
    QTest::newRow("null issue id") << "Issues" << QByteArray(R"({"issues":[{"id":null}]})") << false;
    QTest::newRow("null is_closed") << "Issues" << QByteArray(R"({"issues":[{"status":{"is_closed":null}}]})")
                                    << false;
    QTest::newRow("null assignee id")
        << "Issues" << QByteArray(R"({"issues":[{"assigned_to":{"id":null}}]})") << false;
    QTest::newRow("null allowed status id")
        << "IssueRoot" << QByteArray(R"({"issue":{"allowed_statuses":[{"id":null}]}})") << false;
    QTest::newRow("null author id") << "Issues" << QByteArray(R"({"issues":[{"author":{"id":null}}]})")
                                    << true;
    QTest::newRow("null watcher id") << "IssueRoot" << QByteArray(R"({"issue":{"watchers":[{"id":null}]}})")
                                     << true;
    QTest::newRow("null is_private, hours, dates")
        << "Issues"
        << QByteArray(R"({"issues":[{"is_private":null,"estimated_hours":null,"spent_hours":null,)"
                      R"("start_date":null,"closed_on":null}]})")
        << true;
    QTest::newRow("null strings, records, lists")
        << "Issues"
        << QByteArray(R"({"issues":[{"subject":null,"project":null,"custom_fields":null,"watchers":null}]})")
        << true;
    // total_count is a plain integer on the root, so null is refused even there.
    QTest::newRow("null paging member") << "Issues" << QByteArray(R"({"total_count":null})") << false;
    QTest::newRow("null user created_on")
        << "Account" << QByteArray(R"({"user":{"created_on":null}})") << false;
    QTest::newRow("null passwd_changed_on")
        << "Account" << QByteArray(R"({"user":{"passwd_changed_on":null}})") << false;
    QTest::newRow("null last_login_on")
        << "Account" << QByteArray(R"({"user":{"last_login_on":null}})") << true;
    QTest::newRow("null twofa_scheme")
        << "Account" << QByteArray(R"({"user":{"twofa_scheme":null}})") << true;
    QTest::newRow("null user admin") << "Account" << QByteArray(R"({"user":{"admin":null}})") << false;
    QTest::newRow("null project created_on")
        << "Projects" << QByteArray(R"({"projects":[{"created_on":null}]})") << false;
    QTest::newRow("null project is_public")
        << "Projects" << QByteArray(R"({"projects":[{"is_public":null}]})") << false;
    QTest::newRow("null Seconds") << "Settings" << QByteArray(R"({"IssueTime":{"Seconds":null}})") << false;
    QTest::newRow("null Submitted") << "Settings" << QByteArray(R"({"IssueTime":{"Submitted":null}})")
                                    << false;
    // IssueTime is a record, so null means no Timer, while TimeEntryInterval is a plain integer
    // and refuses null.
    QTest::newRow("null IssueTime") << "Settings" << QByteArray(R"({"IssueTime":null})") << true;
    QTest::newRow("null interval") << "Settings" << QByteArray(R"({"TimeEntryInterval":null})") << false;
    QTest::newRow("null time entry hours")
        << "TimeEntries" << QByteArray(R"({"time_entries":[{"hours":null}]})") << false;
    QTest::newRow("null time entry updated_on")
        << "TimeEntries" << QByteArray(R"({"time_entries":[{"updated_on":null}]})") << false;
    QTest::newRow("null posted entry created_on")
        << "NewTimeEntryResponse" << QByteArray(R"({"time_entry":{"created_on":null}})") << false;
    QTest::newRow("null created done_ratio")
        << "CreatedIssue" << QByteArray(R"({"issue":{"done_ratio":null}})") << true;
    QTest::newRow("null created author id")
        << "CreatedIssue" << QByteArray(R"({"issue":{"author":{"id":null}}})") << false;
    QTest::newRow("null membership user")
        << "Memberships" << QByteArray(R"({"memberships":[{"user":null}]})") << true;
    QTest::newRow("null tracker default_status")
        << "Trackers" << QByteArray(R"({"trackers":[{"default_status":null}]})") << true;

    // Other JSON types than the member's kind.
    QTest::newRow("id as string") << "Memberships" << QByteArray(R"({"memberships":[{"id":"1"}]})") << false;
    // Booleans take only JSON true and false: neither the string "true" nor the number 1 is
    // converted.
    QTest::newRow("boolean as string") << "Settings" << QByteArray(R"({"ShowAllIssues":"true"})") << false;
    QTest::newRow("boolean as number") << "Settings" << QByteArray(R"({"ShowAllIssues":1})") << false;
    QTest::newRow("string as number") << "Issues" << QByteArray(R"({"issues":[{"subject":7}]})") << false;
    QTest::newRow("string as array") << "Issues" << QByteArray(R"({"issues":[{"subject":["a"]}]})") << false;
    QTest::newRow("string as object") << "Account" << QByteArray(R"({"user":{"mail":{}}})") << false;
    QTest::newRow("list as object") << "Trackers" << QByteArray(R"({"trackers":{}})") << false;
    QTest::newRow("record as array") << "Issues" << QByteArray(R"({"issues":[{"project":[]}]})") << false;
    QTest::newRow("number in string list")
        << "Trackers" << QByteArray(R"({"trackers":[{"enabled_standard_fields":["a",1]}]})") << false;
    // A date-time member needs a string; a number whose digits look like a date is still refused.
    QTest::newRow("date-time as number")
        << "Issues" << QByteArray(R"({"issues":[{"created_on":20240501}]})") << false;
    QTest::newRow("date-time malformed")
        << "Issues" << QByteArray(R"({"issues":[{"start_date":"2024-02-30"}]})") << false;
    QTest::newRow("hours as string") << "TimeEntries" << QByteArray(R"({"time_entries":[{"hours":"1.5"}]})")
                                     << false;
    // An integer list refuses a null element, unlike string and record lists, which keep null
    // elements (see listsNullEmptyAndNullElements).
    QTest::newRow("null in integer list")
        << "NewIssue" << QByteArray(R"({"issue":{"watcher_user_ids":[1,null]}})") << false;
    QTest::newRow("integer list") << "NewIssue" << QByteArray(R"({"issue":{"watcher_user_ids":[1,2]}})")
                                  << true;

    // Custom field values and other any-value members take every JSON type.
    QTest::newRow("custom field array")
        << "Issues" << QByteArray(R"({"issues":[{"custom_fields":[{"value":["a","b"]}]}]})") << true;
    // Any-value members such as custom field values and status descriptions accept every JSON
    // type: arrays, numbers, objects and strings.
    QTest::newRow("custom field number")
        << "Issues" << QByteArray(R"({"issues":[{"custom_fields":[{"value":3}]}]})") << true;
    QTest::newRow("created custom field array")
        << "CreatedIssue" << QByteArray(R"({"issue":{"custom_fields":[{"value":[]}]}})") << true;
    QTest::newRow("status description object")
        << "IssueStatuses" << QByteArray(R"({"issue_statuses":[{"description":{"a":1}}]})") << true;
    QTest::newRow("twofa_scheme string")
        << "Account" << QByteArray(R"({"user":{"twofa_scheme":"totp"}})") << true;

    // The text as a whole: one JSON value, strict JSON, nothing after it.
    QTest::newRow("root array") << "Issues" << QByteArray("[]") << false;
    // The root must be an object or null; an array, number or string is refused, and so is text
    // that is empty or only whitespace.
    QTest::newRow("root number") << "Issues" << QByteArray("7") << false;
    QTest::newRow("root string") << "Issues" << QByteArray("\"x\"") << false;
    QTest::newRow("empty text") << "Issues" << QByteArray("") << false;
    QTest::newRow("whitespace only") << "Issues" << QByteArray(" \n ") << false;
    // Whitespace is allowed around the single root value, but a second value or any other trailing
    // content is refused.
    QTest::newRow("whitespace around") << "Issues" << QByteArray(" \n{}\t ") << true;
    QTest::newRow("two values") << "Issues" << QByteArray("{} {}") << false;
    QTest::newRow("content after value") << "Issues" << QByteArray("{}x") << false;
    QTest::newRow("trailing comma in object") << "Issues" << QByteArray(R"({"total_count":1,})") << false;
    QTest::newRow("trailing comma in array") << "Issues" << QByteArray(R"({"issues":[{},]})") << false;
    // Only strict JSON is read: comments, single quotes, unquoted names, trailing commas, NaN and
    // invalid UTF-8 all fail the read.
    QTest::newRow("block comment") << "Issues" << QByteArray("/* c */{}") << false;
    QTest::newRow("line comment") << "Issues" << QByteArray("{}\n// c") << false;
    QTest::newRow("single quotes") << "Issues" << QByteArray("{'total_count':1}") << false;
    QTest::newRow("unquoted name") << "Issues" << QByteArray("{total_count:1}") << false;
    QTest::newRow("NaN") << "Issues" << QByteArray(R"({"issues":[{"spent_hours":NaN}]})") << false;
    QTest::newRow("invalid UTF-8") << "Issues" << QByteArray("{\"issues\":[{\"subject\":\"\xC3\x28\"}]}")
                                   << false;
    QTest::newRow("truncated") << "Issues" << QByteArray(R"({"issues":[{"id":1})") << false;
    // A member the record does not know is skipped, but its text must still be valid JSON, so the
    // stray comma fails the whole read.
    QTest::newRow("malformed inside skipped member")
        << "Issues" << QByteArray(R"({"journals":[1,,2]})") << false;
}

// The failure message prints the reader's error when a read was expected to succeed, and a fixed
// note when a read that should have failed succeeded.
void JsonReadingRules::acceptsOrRejects()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);

    QString error = ReadError(kind, text);
    QVERIFY2(
        error.isEmpty() == accepted, qPrintable(accepted ? error : QStringLiteral("the read succeeded")));
}

// A single bad element discards the whole result rather than returning the good ones. The error
// names the path with a zero-based index, [2] for the third issue, and says what was expected.
void JsonReadingRules::failedReadReturnsNoRecordAndSaysWhere()
{
    // Three good issues and one bad one: nothing at all comes back.
    auto result = ReplyContracts::Options().Read<Issues>(
        R"({"issues":[{"id":1},{"id":2},{"id":3,"status":{"id":1,"is_closed":"no"}},{"id":4}],"total_count":4})");
    QVERIFY(!result.Ok());
    QVERIFY(!result.Record);
    QVERIFY2(result.Error.contains("$.issues[2].status.is_closed"), qPrintable(result.Error));
    QVERIFY2(result.Error.contains("true or false"), qPrintable(result.Error));

    // A syntax error is reported as invalid JSON rather than as a member path.
    auto syntax = ReplyContracts::Options().Read<Issues>("{\"issues\":[}");
    QVERIFY(!syntax.Record);
    QVERIFY2(syntax.Error.contains("not valid JSON"), qPrintable(syntax.Error));
}

// A root of JSON null, with or without surrounding whitespace, is a successful read that yields no
// record, so callers must check Record even when Ok() is true.
void JsonReadingRules::nullTextGivesNoRecordWithoutError()
{
    const auto& options = ReplyContracts::Options();
    auto issues = options.Read<Issues>("null");
    QVERIFY(issues.Ok());
    QVERIFY(!issues.Record);
    auto settings = SettingsContract::Default().Settings.Read(" null ");
    QVERIFY(settings.Ok());
    QVERIFY(!settings.Record);
}

// Members absent from the text keep what the record's constructor set. Settings strings start
// empty but not null, and both intervals start at 60. A Timer starts Submitted, and Issue strings
// start null with optional members absent. A DateTime starts at 0001-01-01T00:00:00.
void JsonReadingRules::emptyObjectKeepsConstructorDefaults()
{
    auto settings = SettingsContract::Default().Settings.Read("{}");
    QVERIFY(settings.Ok());
    QVERIFY(settings.Record);
    QCOMPARE(settings.Record->RedmineUrl, QString(""));
    QVERIFY(!settings.Record->RedmineUrl.isNull());
    QVERIFY(!settings.Record->ApiKey.isNull());
    QCOMPARE(settings.Record->ApiKey, QString(""));
    QCOMPARE(settings.Record->ShowAllIssues, false);
    QCOMPARE(settings.Record->ShowWatcher, false);
    QCOMPARE(settings.Record->IssueListUpdateInterval, 60);
    QCOMPARE(settings.Record->TimeEntryInterval, 60);
    QCOMPARE(settings.Record->LastIssue, 0);
    QVERIFY(!settings.Record->IssueTime);

    auto timer = ReadTimer("");
    QVERIFY(timer);
    QCOMPARE(timer->Submitted, true);
    QCOMPARE(timer->Issue, 0);
    QCOMPARE(timer->Seconds, qint64(0));

    auto issue = ReplyContracts::Options().Read<IssueRoot>(R"({"issue":{}})");
    QVERIFY(issue.Ok());
    const Issue& fresh = *issue.Record->issue;
    QCOMPARE(fresh.id, 0);
    QCOMPARE(fresh.done_ratio, 0);
    QVERIFY(!fresh.is_private.has_value());
    QVERIFY(!fresh.start_date.has_value());
    QVERIFY(fresh.subject.isNull());
    QVERIFY(!fresh.project && !fresh.assigned_to && !fresh.author);
    QVERIFY(!fresh.watchers.has_value() && !fresh.allowed_statuses.has_value());

    auto account = ReplyContracts::Options().Read<Account>(R"({"user":{}})");
    QCOMPARE(account.Record->user->created_on, DateTime {});
    QCOMPARE(account.Record->user->created_on.ToIsoText(), QByteArray("0001-01-01T00:00:00"));
    QVERIFY(!account.Record->user->twofa_scheme.has_value());

    // An empty root object still gives a record; only its issue member is absent.
    auto root = ReplyContracts::Options().Read<IssueRoot>("{}");
    QVERIFY(root.Ok());
    QVERIFY(root.Record && !root.Record->issue);
}

// JSON null sets a string to null even where the default was an empty string, while "" gives an
// empty non-null string.
void JsonReadingRules::stringsKeepNullApartFromEmpty()
{
    const auto& contract = SettingsContract::Default().Settings;
    auto nulls = contract.Read(R"({"RedmineUrl":null,"ApiKey":""})");
    QVERIFY(nulls.Ok());
    QVERIFY(nulls.Record->RedmineUrl.isNull()); // null replaces even a non-null default
    QVERIFY(!nulls.Record->ApiKey.isNull());
    QVERIFY(nulls.Record->ApiKey.isEmpty());

    auto text = contract.Read(R"({"RedmineUrl":"https:\/\/r.example\u002fa \"q\" \\ \u00fc\ud83d\ude00\n"})");
    QVERIFY(text.Ok());
    QCOMPARE(text.Record->RedmineUrl, QString::fromUtf8("https://r.example/a \"q\" \\ \u00fc\U0001F600\n"));

    // An allowed status starts with the empty name; JSON null still takes it away.
    auto statuses = ReplyContracts::Options().Read<IssueRoot>(
        R"({"issue":{"allowed_statuses":[{"id":1},{"id":2,"name":null},{"id":3,"name":""}]}})");
    QVERIFY(statuses.Ok());
    const auto& allowed = *statuses.Record->issue->allowed_statuses;
    QVERIFY(!allowed[0]->name.isNull() && allowed[0]->name.isEmpty());
    QVERIFY(allowed[1]->name.isNull());
    QVERIFY(!allowed[2]->name.isNull() && allowed[2]->name.isEmpty());
    // A status inside an issue starts with a null name, unlike an allowed status, whose name
    // starts empty.
    auto status = ReplyContracts::Options().Read<Issues>(R"({"issues":[{"status":{"id":1}}]})");
    QVERIFY(status.Record->issues->at(0)->status->name.isNull());
}

// Floating members accept integers and exponent forms, e.g. 1e2 reads as 100.0. An absent optional
// boolean stays empty rather than becoming false.
void JsonReadingRules::numbersAndBooleans()
{
    auto result = ReplyContracts::Options().Read<Issues>(
        R"({"issues":[{"estimated_hours":2,"spent_hours":1.3599999999999999,"total_spent_hours":-0.25,)"
        R"("total_estimated_hours":1e2,"is_private":false},{"is_private":true},{}]})");
    QVERIFY2(result.Ok(), qPrintable(result.Error));
    const auto& issues = *result.Record->issues;
    QCOMPARE(*issues[0]->estimated_hours, 2.0);
    // The expected value is the double computed from 1.0 + 0.36, which the seventeen-digit text in
    // the JSON is meant to match.
    QCOMPARE(*issues[0]->spent_hours, 1.0 + 0.36);
    QCOMPARE(*issues[0]->total_spent_hours, -0.25);
    QCOMPARE(*issues[0]->total_estimated_hours, 100.0);
    QCOMPARE(issues[0]->is_private, std::optional<bool>(false));
    QCOMPARE(issues[1]->is_private, std::optional<bool>(true));
    QVERIFY(!issues[2]->is_private.has_value()); // missing: neither true nor false

    // 2^64-1 is refused by integer members but read into the floating hours member as the nearest
    // double.
    auto big
        = ReplyContracts::Options().Read<TimeEntries>(R"({"time_entries":[{"hours":18446744073709551615}]})");
    QVERIFY(big.Ok());
    QCOMPARE(big.Record->time_entries->at(0)->hours, 18446744073709551615.0);
}

// Member names match exactly, so "ID", "Id", "Subject" and the root "Issues" are unknown and
// skipped. For a name given twice the last value wins, e.g. id 1 then 2 gives 2.
void JsonReadingRules::namesMatchCaseSensitivelyAndLaterOccurrenceWins()
{
    auto result = ReplyContracts::Options().Read<Issues>(
        R"({"issues":[{"ID":5,"Id":6,"Subject":"x","subject":"first","subject":"second","id":1,"id":2,)"
        R"("project":{"id":1,"name":"Web"},"project":{"id":2}}],"Issues":null})");
    QVERIFY2(result.Ok(), qPrintable(result.Error));
    const Issue& issue = *result.Record->issues->at(0);
    QCOMPARE(issue.id, 2);
    QCOMPARE(issue.subject, QString("second"));
    // A repeated record member is replaced as a whole, not merged.
    QCOMPARE(issue.project->id, 2);
    QVERIFY(issue.project->name.isNull());

    // Neither differently cased name matches RedmineUrl, so it keeps its empty default.
    auto cased = SettingsContract::Default().Settings.Read(R"({"redmineUrl":"x","REDMINEURL":"y"})");
    QVERIFY(cased.Ok());
    QCOMPARE(cased.Record->RedmineUrl, QString(""));
}

// Skipped members may nest arrays and objects to any depth within the depth limit and hold any
// value, e.g. 1.5e300. The known members around them still read normally. total_count is missing
// here, so it keeps 0.
void JsonReadingRules::unknownMembersAreSkippedHoweverDeep()
{
    auto result = ReplyContracts::Options().Read<Memberships>(
        R"({"extra":{"a":[1,{"b":[null,true,"s",{"c":{"d":[[[]]]}}]}],"e":1.5e300},)"
        R"("memberships":[{"id":1,"group":{"id":5,"name":"Support team"},"roles":[{"id":3,"name":"M","inherited":true}],)"
        R"("user":{"id":7,"name":"U","login":"u"}}],"limit":25})");
    QVERIFY2(result.Ok(), qPrintable(result.Error));
    const Membership& membership = *result.Record->memberships->at(0);
    QCOMPARE(membership.id, 1);
    QCOMPARE(membership.user->id, 7);
    QCOMPARE(membership.user->name, QString("U"));
    QCOMPARE(membership.roles->at(0)->name, QString("M"));
    QCOMPARE(result.Record->limit, 25);
    QCOMPARE(result.Record->total_count, 0);
}

// An absent list and a null list both leave the optional empty, while [] gives a present, empty
// list. Null elements are kept in place: a null record as a null pointer and a null string as a
// null QString.
void JsonReadingRules::listsNullEmptyAndNullElements()
{
    const auto& options = ReplyContracts::Options();
    QVERIFY(!options.Read<Trackers>("{}").Record->trackers.has_value());
    QVERIFY(!options.Read<Trackers>(R"({"trackers":null})").Record->trackers.has_value());
    auto empty = options.Read<Trackers>(R"({"trackers":[]})");
    QVERIFY(empty.Record->trackers.has_value());
    QVERIFY(empty.Record->trackers->isEmpty());

    auto withNulls = options.Read<Trackers>(
        R"({"trackers":[null,{"id":2,"enabled_standard_fields":["a",null,""]},{"id":3}]})");
    QVERIFY2(withNulls.Ok(), qPrintable(withNulls.Error));
    const auto& trackers = *withNulls.Record->trackers;
    QCOMPARE(trackers.size(), 3);
    QVERIFY(!trackers[0]);
    QCOMPARE(trackers[1]->id, 2);
    QCOMPARE(trackers[2]->id, 3);
    const auto& fields = *trackers[1]->enabled_standard_fields;
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[0], QString("a"));
    QVERIFY(fields[1].isNull());
    QVERIFY(!fields[2].isNull() && fields[2].isEmpty());

    // Integer lists keep the order of the text.
    auto ids = NewIssueContract::Default().NewIssue.Read(R"({"issue":{"watcher_user_ids":[3,1,2]}})");
    QCOMPARE(*ids.Record->issue->watcher_user_ids, QList<int>({ 3, 1, 2 }));
}

void JsonReadingRules::anyValueKeptWholeAsCompactText()
{
    auto result = ReplyContracts::Options().Read<IssueStatuses>(
        R"({"issue_statuses":[{"description":{ "a" : [1, 2.50, -3e2, "x\n\"", true, null, {}], "b\u00fc":{"c":[]}}},)"
        R"({"description":"plain"},{"description":7},{"description":false},{"description":null},{}]})");
    QVERIFY2(result.Ok(), qPrintable(result.Error));
    const auto& statuses = *result.Record->issue_statuses;
    QCOMPARE(statuses[0]->description->Text,
        QByteArray("{\"a\":[1,2.5,-300,\"x\\n\\\"\",true,null,{}],\"b\xC3\xBC\":{\"c\":[]}}"));
    QCOMPARE(statuses[1]->description->Text, QByteArray("\"plain\""));
    QCOMPARE(statuses[2]->description->Text, QByteArray("7"));
    QCOMPARE(statuses[3]->description->Text, QByteArray("false"));
    QVERIFY(!statuses[4]->description.has_value());
    QVERIFY(!statuses[5]->description.has_value());

    // Serialising reproduces the original text.
    QCOMPARE(IssueStatusesContract::Default().IssueStatus.Write(*statuses[0]),
        QByteArray("{\"id\":0,\"name\":null,\"is_closed\":false,\"description\":")
            + statuses[0]->description->Text + '}');

    // -0.0 kept as raw text must survive a write followed by a second read.
    auto zero
        = ReplyContracts::Options().Read<IssueStatuses>(R"({"issue_statuses":[{"description":[-0.0]}]})");
    QVERIFY2(zero.Ok(), qPrintable(zero.Error));
    // Unlike 2.50, -0.0 is expected to be kept as written, and a write followed by a second read
    // must keep it unchanged.
    const QByteArray kept = (*zero.Record->issue_statuses)[0]->description->Text;
    QCOMPARE(kept, QByteArray("[-0.0]"));
    auto again = ReplyContracts::Options().Read<IssueStatuses>(
        IssueStatusesContract::Default().IssueStatuses.Write(*zero.Record));
    QVERIFY2(again.Ok(), qPrintable(again.Error));
    QCOMPARE((*again.Record->issue_statuses)[0]->description->Text, kept);
}

// The root object is level 1, so 63 nested arrays reach 64 levels and pass, while 64 arrays reach
// 65 and fail. The error must mention 64.
void JsonReadingRules::depthAboveSixtyFourIsRejected()
{
    // The object itself is the first level; the padding makes the reader grow its
    // buffers first, which must not lift the limit.
    const QByteArray padding(300 * 1024, ' ');
    for (const QByteArray& pad : { QByteArray(), padding }) {
        auto deepest = ReplyContracts::Options().Read<Issues>(pad + "{\"x\":" + Nested(63) + "}");
        QVERIFY2(deepest.Ok(), qPrintable(deepest.Error));
        auto tooDeep = ReplyContracts::Options().Read<Issues>(pad + "{\"x\":" + Nested(64) + "}");
        QVERIFY(!tooDeep.Ok());
        QVERIFY(!tooDeep.Record);
        QVERIFY2(tooDeep.Error.contains("64"), qPrintable(tooDeep.Error));
    }
    // Depth counts records too: 64 levels made of nested issue lists and records.
    QByteArray records = R"({"issues":[{"project":{"x":)" + Nested(60) + "}}]}";
    QVERIFY(ReplyContracts::Options().Read<Issues>(records).Ok());
    records = R"({"issues":[{"project":{"x":)" + Nested(61) + "}}]}";
    QVERIFY(!ReplyContracts::Options().Read<Issues>(records).Ok());
}

void JsonReadingRules::manyDistinctAndRepeatedStringsReadBackExactly()
{
    // Far more short strings than the reader shares, repeated and near-identical, so
    // that every sharing slot collides; each must still read as itself.
    QByteArray text = R"({"trackers":[)";
    QStringList expected;
    // Names repeat: every third is "Bug", the rest are "n" plus i mod 700, so i = 1 and i = 701
    // both give "n1". The 33-character rule is checked last and wins. For i = 143, divisible by 11
    // and 13, it gives 33 copies of 'n', since 143 mod 26 is 13.
    for (int i = 0; i < 1500; ++i) {
        QString name = i % 3 == 0 ? QStringLiteral("Bug") : QStringLiteral("n%1").arg(i % 700);
        if (i % 11 == 0)
            name = QString(32, QChar('a' + i % 26));
        if (i % 13 == 0)
            name = QString(33, QChar('a' + i % 26));
        expected << name;
        text += (i ? "," : "") + ("{\"name\":\"" + name.toUtf8() + "\"}");
    }
    text += "]}";
    auto result = ReplyContracts::Options().Read<Trackers>(text);
    QVERIFY2(result.Ok(), qPrintable(result.Error));
    QCOMPARE(result.Record->trackers->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(result.Record->trackers->at(i)->name, expected[i]);

    // Shared text stays each record's own value.
    result.Record->trackers->at(0)->name.append('!');
    QCOMPARE(result.Record->trackers->at(3)->name, QString("Bug"));
}

QTEST_GUILESS_MAIN(JsonReadingRules)
#include "tst_JsonReadingRules.moc"
