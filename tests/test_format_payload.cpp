/*
 * Tests the payload formatters against fixed rows and against a reference built from the nlohmann
 * codec and expectedLines. formatPayload gives the whole text in raw, json or binary form.
 * formatPayloadLines and payloadPreview give bounded heads of it, and the seeded sweeps require
 * those heads to equal what expectedLines cuts from the whole text, joined onto one line for
 * previews. randomJson and randomPayload draw their values from fixed seeds, so a failing case
 * repeats on every run. Rows with deep nesting or huge payloads also check that the json form
 * stays within jsonTextLimit and comes back quickly.
 */
#include "support/expected_lines.h"
#include "utils/format_payload.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// A random JSON value without repeated member names: nested containers, empty ones, every kind of
// number, strings with escapes, control characters and non-ASCII text.
Json randomJson(QRandomGenerator &random, int depth)
{
    // Pieces are drawn at random, so one string can hold several escapes or multi-byte sequences
    // in a row; the NUL piece is built with std::string(1, '\0') because a literal would end at
    // it.
    static const std::string pieces[] = {"a", "\xD0\xB6", "\"", "\\", "/", "\n", "\t", "\b", "\f", "\r",
                                         std::string(1, '\0'), "\x1F", "\x7F", "\xF0\x9F\x98\x80", " ",
                                         "\xE2\x82\xAC"};
    const auto text = [&] {
        std::string s;
        // bounded(6) yields 0 to 5 pieces, so about one string in six is empty.
        for (int i = int(random.bounded(6)); i > 0; --i)
            s += pieces[random.bounded(int(std::size(pieces)))];
        return s;
    };
    // At depth 0 only cases 0 to 5 can be drawn (null, bool, integers, double, string), which ends
    // the recursion; from depth 4, containers nest at most four deep. Case 6 is an empty array,
    // case 7 a filled array and the default an object.
    switch (random.bounded(depth > 0 ? 9 : 6)) {
    case 0: return nullptr;
    case 1: return random.bounded(2) == 1;
    // Shifting by 0 to 63 bits spreads integers over every magnitude, from full 64-bit values down
    // to the smallest.
    case 2: return qint64(random.generate64()) >> random.bounded(64);
    // Values above the signed range reach the codec's unsigned number kind.
    case 3: return random.generate64();
    // A fraction in (-0.5, 0.5) scaled by 10^-30 up to 10^29, so doubles of very different
    // exponents are written.
    case 4: return (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-30, 30));
    case 5: return text();
    case 6: return Json::array();
    case 7: {
        Json array = Json::array();
        for (int i = int(random.bounded(5)); i > 0; --i)
            array.push_back(randomJson(random, depth - 1));
        return array;
    }
    default: {
        Json object = Json::object();
        for (int i = int(random.bounded(5)); i > 0; --i)
            object[std::to_string(i) + text()] = randomJson(random, depth - 1);
        return object;
    }
    }
}

// Random bytes, text lines (sometimes with a stray byte) or JSON (broken when short enough to be judged whole), of
// about `size` bytes.
QByteArray randomPayload(QRandomGenerator &random, qsizetype size)
{
    QByteArray payload;
    // Case 0 gives bytes, case 1 text lines, and cases 2 and 3 both JSON, so about half the
    // payloads are JSON.
    switch (random.bounded(4)) {
    case 0: // any bytes
        payload.resize(size);
        // Fills size / 4 words of four bytes; for size 10 that is the first 8 bytes.
        random.fillRange(reinterpret_cast<quint32 *>(payload.data()), size / 4);
        break;
    case 1: { // text lines, sometimes with a stray byte
        static const char *const pieces[] = {"line", "\n", "\xD0\xB6", "\xF0\x9F\x98\x80", " ", "\xE2\x82\xAC"};
        // Whole pieces are appended, so no character is split, and the result can run up to three
        // bytes past size.
        while (payload.size() < size)
            payload += pieces[random.bounded(6)];
        // The rows below show that an invalid byte turns the whole payload into Latin-1. Only
        // payloads within previewLookAhead, which are judged whole, may get one; a longer head is
        // judged from its leading bytes, which would not show a later stray byte.
        if (size <= previewLookAhead && random.bounded(3) == 0)
            payload[random.bounded(payload.size())] = char(0xFF);
        break;
    }
    default: { // JSON, broken when short enough to be judged whole
        Json value = Json::array();
        for (size_t written = 0; written < size_t(size);) {
            value.push_back(randomJson(random, 4));
            // Counts each element's compact size plus a separator until size is reached; for size
            // 0 the loop never runs and the payload is "[]".
            written += value.back().dump().size() + 1;
        }
        // -1 writes compact text and 1 puts each value on its own line, so the formatter sees both
        // layouts.
        payload = QByteArray::fromStdString(value.dump(random.bounded(2) ? -1 : 1));
        // Both layouts end with ']', so chopping one byte always breaks the JSON. This is kept to
        // payloads short enough to be judged whole.
        if (payload.size() <= previewLookAhead && random.bounded(3) == 0)
            payload.chop(1);
    }
    }
    return payload;
}

BoundedText expectedPreview(const QByteArray &payload, DisplayFormat format, qsizetype maxChars)
{
    // The reference preview is the whole formatted text with each line feed replaced by a mark
    // between spaces, cut to one line of maxChars.
    const QString line = formatPayload(payload, format).replace(u'\n', QStringLiteral(" \u23CE "));
    return expectedLines(line, 1, maxChars);
}

} // namespace

class TestFormatPayload : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void dumpOffsetsWidenPast65535();
    void jsonIsWrittenAsTheCodecWritesIt();
    void deepJsonIsBounded_data();
    void deepJsonIsBounded();
    void lines_data();
    void lines();
    void linesEqualFirstLinesOfFullText();
    void preview_data();
    void preview();
    void previewEqualsFormattedLine();
};

void TestFormatPayload::format_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<DisplayFormat>("format");
    QTest::addColumn<QString>("expected");

    const QString cyrillic = QStringLiteral("Привет, мир");
    // An empty payload gives empty text in all three formats, including binary, which then writes
    // no offset line.
    for (const auto format : {DisplayFormat::raw, DisplayFormat::json, DisplayFormat::binary})
        QTest::addRow("empty %d", int(format)) << QByteArray() << format << QString();
    QTest::newRow("cyrillic raw") << cyrillic.toUtf8() << DisplayFormat::raw << cyrillic;
    QTest::newRow("cyrillic json") << QStringLiteral("{\"имя\":\"Мир\"}").toUtf8() << DisplayFormat::json
                                   << QStringLiteral("{\n  \"имя\": \"Мир\"\n}");
    // Each invalid UTF-8 row below comes back byte by byte as Latin-1 characters, while the emoji
    // row shows valid UTF-8 decoded.
    QTest::newRow("0xFF raw") << QByteArray("\xFF") << DisplayFormat::raw << QString(QChar(0xFF));
    QTest::newRow("emoji raw") << QByteArray("\xF0\x9F\x98\x80") << DisplayFormat::raw << QStringLiteral("😀");
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << DisplayFormat::raw << QStringLiteral("\u00C0\u00AF");
    QTest::newRow("surrogate") << QByteArray("x\xED\xA0\x80") << DisplayFormat::raw
                               << QStringLiteral("x\u00ED\u00A0\u0080");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << DisplayFormat::raw
                                     << QStringLiteral("\u00F4\u0090\u0080\u0080");
    QTest::newRow("cut sequence") << QByteArray("a\xE2\x82") << DisplayFormat::raw << QStringLiteral("a\u00E2\u0082");

    // Expected output uses a two-space indent and one value per line.
    QTest::newRow("seven-line json") << QByteArray(R"({"a":1,"b":[true,null]})") << DisplayFormat::json
                                     << QStringLiteral("{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null\n  ]\n}");
    QTest::newRow("member order, empties")
        << QByteArray(R"({"z":{},"a":[],"m":{"y":[{}]}})") << DisplayFormat::json
        << QStringLiteral("{\n  \"z\": {},\n  \"a\": [],\n  \"m\": {\n    \"y\": [\n      {}\n    ]\n  }\n}");
    // A valid scalar loses its surrounding whitespace; text that fails to parse, or has trailing
    // text, comes back unchanged.
    QTest::newRow("42") << QByteArray(" 42 \n") << DisplayFormat::json << QStringLiteral("42");
    QTest::newRow("quoted string") << QByteArray(R"("hi")") << DisplayFormat::json << QStringLiteral("\"hi\"");
    QTest::newRow("not json") << QByteArray("{a:1}") << DisplayFormat::json << QStringLiteral("{a:1}");
    QTest::newRow("trailing text") << QByteArray("[1] x") << DisplayFormat::json << QStringLiteral("[1] x");
    // The lone byte is read as Latin-1 first, and the JSON is then parsed and written with that
    // character unescaped.
    QTest::newRow("json from latin-1") << QByteArray("[\"\xE9\"]") << DisplayFormat::json
                                       << QStringLiteral("[\n  \"\u00E9\"\n]");

    // Binary lines hold an offset, two spaces and up to 16 hex pairs, padded to column 56, then
    // the characters. "0000  61 62 63" is 14 characters, so 42 spaces follow.
    QTest::newRow("abc dump") << QByteArray("abc") << DisplayFormat::binary
                              << QStringLiteral("0000  61 62 63") + QString(56 - 14, u' ') + QStringLiteral("abc\n");
    QByteArray seventeen;
    // The bytes are 0, 15, …, 240: the 17th (0xf0) opens a second line, and bytes outside
    // printable ASCII show as dots.
    for (int i = 0; i < 17; ++i)
        seventeen.append(char(i * 15));
    QTest::newRow("17 bytes") << seventeen << DisplayFormat::binary
                              << QStringLiteral(
                                     "0000  00 0f 1e 2d 3c 4b 5a 69  78 87 96 a5 b4 c3 d2 e1  ...-<KZix.......\n"
                                     "0010  f0")
            + QString(56 - 8, u' ') + QStringLiteral(".\n");
}

void TestFormatPayload::format()
{
    QFETCH(QByteArray, payload);
    QFETCH(DisplayFormat, format);
    QFETCH(QString, expected);
    QCOMPARE(formatPayload(payload, format), expected);
}

void TestFormatPayload::dumpOffsetsWidenPast65535()
{
    // 65556 bytes make 4096 full lines plus a line of 4, and the final line feed adds an empty
    // element: 4099 parts.
    const QByteArray payload(65536 + 20, 'x');
    const QStringList lines = formatPayload(payload, DisplayFormat::binary).split(u'\n');
    QCOMPARE(lines.size(), 4096 + 2 + 1); // the text ends with a line feed
    // Offset fff0 still has four digits and its text starts at column 56. At 10000 the offset
    // gains a digit, which moves the text to column 57.
    QVERIFY(lines[4095].startsWith(QStringLiteral("fff0  78 ")));
    QCOMPARE(lines[4095].indexOf(u"xxxx"), 56);
    QVERIFY(lines[4096].startsWith(QStringLiteral("10000  78 ")));
    QCOMPARE(lines[4096].indexOf(u"xxxx"), 57);
    QVERIFY(lines[4097].startsWith(QStringLiteral("10010  78 78 78 78      ")));
    QVERIFY(lines[4097].endsWith(QStringLiteral(" xxxx")));
}

// The indented writer works from parse events; what it writes must be what the codec writes for the
// parsed value, numbers and escapes included.
void TestFormatPayload::jsonIsWrittenAsTheCodecWritesIt()
{
    QRandomGenerator random(7);
    for (int i = 0; i < 300; ++i) {
        const Json value = randomJson(random, 4);
        const std::string compact = value.dump();
        // The expected text comes from parsing the same compact text the formatter is given, then
        // writing it with a two-space indent.
        const auto expected = QString::fromStdString(Json::parse(compact).dump(2));
        QCOMPARE(formatPayload(QByteArray::fromStdString(compact), DisplayFormat::json), expected);
        // Tab-indented input must give the same text, so the input's layout cannot leak into the
        // output.
        QCOMPARE(formatPayload(QByteArray::fromStdString(value.dump(1, '\t')), DisplayFormat::json), expected);
    }
}

// Nesting indents every line further, so the indented text grows with the square of the depth: past jsonTextLimit the
// json format gives the raw text, soon and without running out of memory.
void TestFormatPayload::deepJsonIsBounded_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("indented");

    // Half the bytes open arrays and half close them: 8 KB is 4096 levels, whose indentation alone
    // would come to about 33 million spaces, while 1000 bytes is 500 levels and still indented.
    const auto nested = [](qsizetype bytes) { return QByteArray(bytes / 2, '[') + QByteArray(bytes / 2, ']'); };
    QTest::newRow("8 KB of nesting") << nested(8 * 1024) << false;
    QTest::newRow("80 KB of nesting") << nested(80 * 1024) << false;
    QTest::newRow("1 MiB of nesting") << nested(1 << 20) << false;
    QTest::newRow("nesting under the limit") << nested(1000) << true;
    QByteArray flat = "{";
    // About 1 MiB of members at depth two, with the last comma turned into the closing brace: size
    // alone does not force the raw text.
    for (int i = 0; flat.size() < (1 << 20); ++i)
        flat += "\"key" + QByteArray::number(i) + "\":[" + QByteArray::number(i) + ",\"v\"],";
    flat.back() = '}';
    QTest::newRow("1 MiB flat object") << flat << true;
}

void TestFormatPayload::deepJsonIsBounded()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, indented);
    QElapsedTimer timer;
    timer.start();
    const QString text = formatPayload(payload, DisplayFormat::json);
    // The fallback must be quick as well as small.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(text.size() <= jsonTextLimit(payload.size()));
    if (indented)
        QCOMPARE(text, QString::fromStdString(Json::parse(payload.toStdString()).dump(2)));
    else
        QCOMPARE(text, QString::fromLatin1(payload));
}

void TestFormatPayload::lines_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<DisplayFormat>("format");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("cut");

    const QByteArray json = R"({"a":1,"b":[true,null]})";
    QTest::newRow("json, all seven lines")
        << json << DisplayFormat::json << 7 << 100
        << QStringLiteral("{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null\n  ]\n}") << false;
    // Two lines end before the line feed that follows the second, and cut is set because more
    // follow.
    QTest::newRow("json, two lines") << json << DisplayFormat::json << 2 << 100 << QStringLiteral("{\n  \"a\": 1,")
                                     << true;
    QTest::newRow("broken json is raw") << QByteArray("{\"a\":\n1") << DisplayFormat::json << 1 << 100
                                        << QStringLiteral("{\"a\":") << true;
    // Exactly maxLines lines with a trailing line feed keep it and are not cut.
    QTest::newRow("the last line feed stays")
        << QByteArray("one\ntwo\n") << DisplayFormat::raw << 2 << 100 << QStringLiteral("one\ntwo\n") << false;
    // maxChars counts UTF-16 units. A character that would pass the limit is left out whole, so a
    // three-unit limit before an emoji, which takes two units, gives "ab".
    QTest::newRow("cut inside a two-byte character")
        << QByteArray("ab\xD0\xB6") << DisplayFormat::raw << 1 << 2 << QStringLiteral("ab") << true;
    QTest::newRow("cut inside an emoji") << QByteArray("ab\xF0\x9F\x98\x80") << DisplayFormat::raw << 1 << 3
                                         << QStringLiteral("ab") << true;
    QTest::newRow("latin-1 keeps every byte")
        << QByteArray("\xFF\xFE") << DisplayFormat::raw << 1 << 1 << QStringLiteral("\u00FF") << true;
    QByteArray seventeen(17, 'x');
    QTest::newRow("binary, one of two lines")
        << seventeen << DisplayFormat::binary << 1 << 1000
        << QStringLiteral("0000  78 78 78 78 78 78 78 78  78 78 78 78 78 78 78 78  "
                          "xxxxxxxxxxxxxxxx")
        << true;
    // The character limit cuts anywhere, even inside a hex pair, before the twelve-line limit is
    // reached.
    QTest::newRow("binary, inside a hex line")
        << seventeen << DisplayFormat::binary << 12 << 10 << QStringLiteral("0000  78 7") << true;
}

void TestFormatPayload::lines()
{
    QFETCH(QByteArray, payload);
    QFETCH(DisplayFormat, format);
    QFETCH(int, maxLines);
    QFETCH(int, maxChars);
    QFETCH(QString, expected);
    QFETCH(bool, cut);
    const BoundedText text = formatPayloadLines(payload, format, maxLines, maxChars);
    QCOMPARE(text.text, expected);
    QCOMPARE(text.cut, cut);
}

// The bounded text is the head of the full text, for payloads judged whole and for longer ones whose kind their leading
// bytes tell.
void TestFormatPayload::linesEqualFirstLinesOfFullText()
{
    QRandomGenerator random(13);
    for (int i = 0; i < 400; ++i) {
        const qsizetype size =
            i % 20 == 0 ? random.bounded(previewLookAhead, 3 * previewLookAhead) : random.bounded(400);
        const QByteArray payload = randomPayload(random, size);
        const int maxLines = int(random.bounded(1, 30));
        const int maxChars = int(random.bounded(1, 2000));
        for (const auto format : {DisplayFormat::raw, DisplayFormat::json, DisplayFormat::binary}) {
            const BoundedText text = formatPayloadLines(payload, format, maxLines, maxChars);
            const BoundedText expected = expectedLines(formatPayload(payload, format), maxLines, maxChars);
            QCOMPARE(text.text, expected.text);
            QCOMPARE(text.cut, expected.cut);
        }
    }
}

void TestFormatPayload::preview_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<DisplayFormat>("format");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("cut");

    QTest::newRow("multi-line raw") << QByteArray("one\ntwo\n") << DisplayFormat::raw << 100
                                    << QStringLiteral("one ⏎ two ⏎ ") << false;
    QTest::newRow("binary ends with the mark")
        << QByteArray("abc") << DisplayFormat::binary << 100
        << QStringLiteral("0000  61 62 63") + QString(42, u' ') + QStringLiteral("abc ⏎ ") << false;
    QTest::newRow("json cut") << QByteArray(R"({"a":1,"b":[true,null]})") << DisplayFormat::json << 20
                              << QStringLiteral("{ ⏎   \"a\": 1, ⏎   \"b") << true;
    // Far too deep for a recursive writer; the preview reads only what the row shows.
    QTest::newRow("deep json") << (QByteArray(200000, '[') + QByteArray(200000, ']')) << DisplayFormat::json << 16
                               << QStringLiteral("[ ⏎   [ ⏎     [ ") << true;
    // 5 << 20 repeats of ",1" make 10 MiB that never close. The preview is still indented because
    // the leading bytes read as JSON.
    QTest::newRow("10 MiB json, broken at its end")
        << (QByteArray("[\"\xD0\xB6\"") + QByteArray(",1").repeated(5 << 20)) << DisplayFormat::json << 16
        << QStringLiteral("[ ⏎   \"ж\", ⏎   1") << true;
    // Beyond the look-ahead a string is shown as far as the leading bytes hold it, written as the codec writes it.
    QTest::newRow("1 MiB json string")
        << (QByteArray(R"({"image": "\u00e9)") + QByteArray(1 << 20, 'A') + "\"}") << DisplayFormat::json << 24
        << QStringLiteral("{ ⏎   \"image\": \"éAAAAAAA") << true;
    // The escape begins three bytes before previewLookAhead and only spaces follow it; the preview
    // ends inside the string's letters.
    QTest::newRow("json string cut inside an escape")
        << (QByteArray(R"([")") + QByteArray(previewLookAhead - 5, 'A') + R"(\u00)" + QByteArray(1 << 20, ' '))
        << DisplayFormat::json << 12 << QStringLiteral("[ ⏎   \"AAAAA") << true;
    QTest::newRow("cut before an emoji's second half")
        << QByteArray("ab\xF0\x9F\x98\x80") << DisplayFormat::raw << 3 << QStringLiteral("ab") << true;
}

void TestFormatPayload::preview()
{
    QFETCH(QByteArray, payload);
    QFETCH(DisplayFormat, format);
    QFETCH(int, maxChars);
    QFETCH(QString, expected);
    QFETCH(bool, cut);
    const BoundedText preview = payloadPreview(payload, format, maxChars);
    QCOMPARE(preview.text, expected);
    QCOMPARE(preview.cut, cut);
}

// For payloads within the look-ahead, any content; beyond it, content whose kind its leading bytes tell.
void TestFormatPayload::previewEqualsFormattedLine()
{
    // Uses the same size mix as the lines sweep, under its own seed.
    QRandomGenerator random(11);

    for (int i = 0; i < 400; ++i) {
        const qsizetype size =
            i % 20 == 0 ? random.bounded(previewLookAhead, 3 * previewLookAhead) : random.bounded(400);
        const QByteArray payload = randomPayload(random, size);
        const int maxChars = int(random.bounded(1, 300));
        for (const auto format : {DisplayFormat::raw, DisplayFormat::json, DisplayFormat::binary}) {
            const BoundedText preview = payloadPreview(payload, format, maxChars);
            const BoundedText expected = expectedPreview(payload, format, maxChars);
            QCOMPARE(preview.text, expected.text);
            QCOMPARE(preview.cut, expected.cut);
        }
    }
}

// No window is needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFormatPayload)
#include "test_format_payload.moc"
