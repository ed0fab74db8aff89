// Language catalogues: validation messages, fallbacks, placeholders, and the shipped
// English and Italian catalogues against the keys the program uses.
#include "persistence/languagecatalog.h"

#include <QtTest>

namespace {
// Overwrites an existing file. The text is on disk when the function returns, because the QFile
// closes as it goes out of scope.
void write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
// Inserts the strings as raw JSON members without escaping, which lets a test supply duplicate
// keys or values that are not strings. An empty author makes an otherwise complete header invalid.
QByteArray catalogue(const char *code, const char *name, const QByteArray &strings, const char *author = "T")
{
    return QByteArray("{\"language_code\": \"") + code + "\", \"language_name\": \"" + name + "\", \"author\": \"" + author
           + "\", \"version\": 1, \"strings\": {" + strings + "}}";
}
}  // namespace

class TstLanguageCatalog : public QObject {
    Q_OBJECT
private slots:
    void validationMessages();
    void fallbacksAndPlaceholders();
    void missingEnglish();
    void shippedCataloguesCoverEveryKey();
};

// Loads one folder in which nearly every file has a different defect, then checks the message for
// each. A bad file must not stop the others from loading.
void TstLanguageCatalog::validationMessages()
{
    QTemporaryDir dir;
    // The code has capitals and a trailing space, yet the catalogue must still be found as "en"
    // below.
    write(dir.filePath("en.json"), catalogue("EN ", "English", "\"a\": \"A {x}\", \"b\": \"B\", \"c\": \"C\""));
    // Against the English keys a, b and c, this file lacks c, adds z, leaves b blank and uses {y}
    // where English has {x}. The number under n is not counted as an unknown key, so the expected
    // count is 1.
    write(dir.filePath("it.json"), catalogue("it", "Italiano", "\"a\": \"A {y}\", \"b\": \" \", \"z\": \"Z\", \"n\": 5"));
    write(dir.filePath("dup.json"), catalogue("fr", "Français", "\"a\": \"1\", \"a\": \"2\""));
    write(dir.filePath("noauthor.json"), catalogue("de", "Deutsch", "\"a\": \"A\"", ""));
    // Repeats the code of it.json under a name that sorts after it; the first catalogue is kept
    // and this one is reported.
    write(dir.filePath("zz_again.json"), catalogue("it", "Italiano bis", "\"a\": \"A\""));
    write(dir.filePath("broken.json"), "{\"language_code\": \"es\", ");
    // Would fail to parse if it were read. The mixed case shows that the template is skipped by
    // name whatever its spelling, and the check for "template" below proves that no message
    // mentions it.
    write(dir.filePath("Language_Template.JSON"), "not even json");
    write(dir.filePath("notes.txt"), "ignored");
    LanguageCatalog cat;
    QStringList logged;
    const QStringList messages =
        cat.load_external_language_catalogues(dir.path(), [&](const QString &m) { logged << m; });
    // The callback must receive the same messages in the same order as the returned list.
    QCOMPARE(logged, messages);
    const QString all = messages.join('\n');
    QVERIFY2(messages.contains("Invalid language file 'dup.json': duplicate JSON key 'a'"), qPrintable(all));
    QVERIFY(messages.contains("Invalid language file 'noauthor.json': language_code, language_name, author, version "
                              "or strings missing/invalid"));
    QVERIFY(messages.contains("Duplicate language code 'it' in 'zz_again.json'; ignored"));
    // Only the start is compared, since the rest is the parser's own error text.
    QVERIFY(all.contains("Invalid language file 'broken.json': "));
    QVERIFY(messages.contains("Language 'it' missing 1 English keys"));
    QVERIFY(messages.contains("Language 'it' has 1 unknown keys"));
    QVERIFY(messages.contains("Language 'it' has an empty value for 'b'"));
    QVERIFY(messages.contains("Language 'it' placeholder mismatch for 'a': expected [x], found [y]"));
    QVERIFY(!all.contains("template", Qt::CaseInsensitive));
    // Lookup ignores case, and fr is absent because a duplicate key rejects the whole file.
    QVERIFY(cat.language_exists("en") && cat.language_exists("IT") && !cat.language_exists("fr"));
    // Names sorted case-insensitively; the display and code lookups fall back to English.
    const auto names = cat.language_catalogue_names();
    QCOMPARE(names.first().second, QString("English"));
    QCOMPARE(cat.language_display_name("xx"), QString("English"));
    QCOMPARE(cat.language_code_from_name("Italiano"), QString("it"));
    QCOMPARE(cat.language_code_from_name("Klingon"), QString("en"));
}

// A lookup tries the requested language, then English, and finally returns the key itself. Italian
// names its placeholder {nome} on purpose, so the argument "name" cannot fill it and the text
// comes back as written.
void TstLanguageCatalog::fallbacksAndPlaceholders()
{
    QTemporaryDir dir;
    write(dir.filePath("en.json"),
          catalogue("en", "English", "\"hello\": \"Hello {name}\", \"only_en\": \"English only\", \"brace\": \"a {{b}} c\""));
    write(dir.filePath("it.json"), catalogue("it", "Italiano", "\"hello\": \"Ciao {nome}\""));
    LanguageCatalog cat;
    cat.load_external_language_catalogues(dir.path());
    QCOMPARE(cat.tr("it", "only_en"), QString("English only"));      // missing in Italian
    QCOMPARE(cat.tr("it", "nowhere"), QString("nowhere"));           // missing everywhere
    QCOMPARE(cat.tr("en", "hello", {{"name", "Ada"}}), QString("Hello Ada"));
    QCOMPARE(cat.tr("it", "hello", {{"name", "Ada"}}), QString("Ciao {nome}"));  // cannot fill: unfilled
    QCOMPARE(cat.tr("XX", "hello", {{"name", "Ada"}}), QString("Hello Ada"));    // unknown language
    // Doubled braces stand for literal ones and shrink to single braces even when no arguments are
    // passed.
    QCOMPARE(cat.tr("en", "brace"), QString("a {b} c"));
    QString out;
    // A lone brace of either kind makes filling fail, which the return value reports.
    QVERIFY(!fillPlaceholders("oops {", {}, &out));
    QVERIFY(!fillPlaceholders("oops }", {}, &out));
    // Names come back sorted and without repeats; {1x} is left out because it starts with a digit.
    QCOMPARE(placeholderNames("{b} {a} {b} {1x}"), QStringList({"a", "b"}));
}

// Walks through three stages in order: an empty folder, the same folder with only Italian added,
// and a folder that does not exist. The same catalogue object is loaded twice, so the second load
// must replace the state of the first.
void TstLanguageCatalog::missingEnglish()
{
    QTemporaryDir dir;
    LanguageCatalog cat;
    QCOMPARE(cat.load_external_language_catalogues(dir.path()),
             QStringList({"English language catalogue missing; technical-key fallback enabled"}));
    QCOMPARE(cat.tr("en", "some_key"), QString("some_key"));
    write(dir.filePath("it.json"), catalogue("it", "Italiano", "\"k\": \"Chiave\""));
    QVERIFY(cat.load_external_language_catalogues(dir.path())
                .contains("English language catalogue missing; valid alternate fallback enabled"));
    // With no English catalogue the Italian one serves as the fallback, even for a request that
    // names English.
    QCOMPARE(cat.tr("en", "k"), QString("Chiave"));
    QCOMPARE(cat.language_display_name("en"), QString("English"));
    LanguageCatalog none;
    QVERIFY(none.load_external_language_catalogues(dir.filePath("absent")).first().startsWith("Languages folder unavailable: "));
}

// Searches the GUI sources as text for translation keys and checks them against the English
// catalogue. Only keys written as literals are seen; a key put together at run time is not.
void TstLanguageCatalog::shippedCataloguesCoverEveryKey()
{
    LanguageCatalog cat;
    const QStringList messages = cat.load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages");
    // No messages at all means that the catalogues also agree on their keys and placeholders,
    // since the loader reports such differences.
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(cat.language_display_name("it"), QString("Italiano"));
    // Every key the program looks up, in code of the form T("key") or tr_key("key").
    const QStringList english = cat.englishKeys();
    // The word boundary keeps longer names that end in T from matching. The closing parenthesis is
    // not required, so calls with further arguments are found too.
    static const QRegularExpression use(QStringLiteral("\\b(?:T|tr_key)\\(\"([a-z0-9_]+)\""));
    // Matches arrays whose name ends in "keys" or "Keys" and captures the text up to the first
    // closing brace; the next pattern then picks the quoted keys out of it.
    static const QRegularExpression keyTable(QStringLiteral("const char \\*(?:const )?\\w*[kK]eys\\[\\]\\s*=\\s*\\{([^}]*)\\}"));
    static const QRegularExpression literal(QStringLiteral("\"([a-z0-9_]+)\""));
    QStringList missing;
    int found = 0;
    QDirIterator it(ZEL_SOURCE_DIR "/gui", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = use.globalMatch(text); m.hasNext();) {
            const QString key = m.next().captured(1);
            ++found;
            if (!english.contains(key))
                missing << key;
        }
        // Tables of keys looked up in a loop: const char *rowKeys[] = {"phase_1", ...}.
        for (auto m = keyTable.globalMatch(text); m.hasNext();) {
            const QString body = m.next().captured(1);
            for (auto k = literal.globalMatch(body); k.hasNext();) {
                const QString key = k.next().captured(1);
                ++found;
                if (!english.contains(key))
                    missing << key;
            }
        }
    }
    // Guards against an empty search: with a wrong folder or patterns that no longer match, the
    // list of missing keys would be empty and the next check would pass. Repeated uses of a key
    // count each time.
    QVERIFY(found > 40);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    // These keys are checked by name, whether or not the search above came across them.
    for (const char *key : {"settings_tab_personality", "settings_tab_external", "theme_graphite", "theme_steel",
                            "startup_message", "localization_restart_title", "restart_ok", "delete_profile_unavailable"})
        QVERIFY2(english.contains(key), key);
    // The loader skips the template, so its absence would not show up in the messages.
    QVERIFY(QFile::exists(ZEL_SOURCE_DIR "/data/assets/languages/language_template.json"));
}

QTEST_GUILESS_MAIN(TstLanguageCatalog)
#include "tst_languagecatalog.moc"
