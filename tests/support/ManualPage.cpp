/*
 * Reduces roff source to the text a reader sees, and a --help text to its entry names, so that
 * both give plain lists to compare. The constructor walks the lines once and collects the
 * synopses, while itemHeads goes through the kept lines again for the section asked for. Both pass
 * lines through shownText, which splits a macro's arguments into words, joins them as the macro
 * demands and then resolves the escapes. helpEntries stands apart and works on the help text
 * alone.
 */
#include "ManualPage.h"
#include <QFile>
#include <QRegularExpression>

namespace {

// The words of a macro's arguments: separated by spaces, a quoted one kept whole with its spaces.
QStringList macroArguments(const QString& text) {
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            // An opening quote already starts a word, so that "" gives an empty argument instead
            // of none.
            inWord = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

QString unescaped(QString text) {
    return text.replace(QLatin1String("\\-"), QLatin1String("-"))
        .replace(QLatin1String("\\(mu"), QLatin1String("x"))
        .replace(QLatin1String("\\~"), QLatin1String(" "))
        .replace(QLatin1String("\\&"), QString())
        .replace(QLatin1String("\\c"), QString());
}

} // namespace

ManualPage::ManualPage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    lines_ = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QStringList synopsis;
    bool inSynopsis = false;
    for (const QString& line : lines_) {
        if (line.startsWith(QLatin1String(".SY "))) {
            // The .SY line is not skipped: its argument, the program's name, becomes the first
            // part of the synopsis.
            inSynopsis = true;
            synopsis.clear();
        }
        if (!inSynopsis)
            continue;
        if (line.startsWith(QLatin1String(".YS"))) {
            synopses_ << synopsis.join(QLatin1Char(' ')).simplified();
            inSynopsis = false;
        } else if (const QString text = shownText(line); !text.isEmpty()) {
            synopsis << text;
        }
    }
}

QStringList ManualPage::itemHeads(const QString& section) const {
    QStringList heads;
    bool inSection = false;
    for (int i = 0; i < lines_.size(); ++i) {
        if (lines_[i].startsWith(QLatin1String(".SH ")))
            inSection = macroArguments(lines_[i].mid(4)).join(QLatin1Char(' ')) == section;
        else if (inSection && lines_[i] == QLatin1String(".TP") && i + 1 < lines_.size())
            heads << shownText(lines_[i + 1]);
    }
    return heads;
}

QString ManualPage::shownText(const QString& line) {
    if (!line.startsWith(QLatin1Char('.')))
        return unescaped(line);
    const int space = line.indexOf(QLatin1Char(' '));
    const QString macro = line.mid(1, space < 0 ? -1 : space - 1);
    const QStringList words = space < 0 ? QStringList() : macroArguments(line.mid(space + 1));
    if (macro == QLatin1String("B") || macro == QLatin1String("I") || macro == QLatin1String("SY"))
        return unescaped(words.join(QLatin1Char(' ')));
    // Spaces come only from quoted arguments: .BI "--offset " N gives "--offset N".
    if (QStringList{"BI", "IB", "BR", "RB", "IR", "RI"}.contains(macro))
        return unescaped(words.join(QString()));
    if (macro == QLatin1String("OP"))
        return unescaped(QLatin1Char('[') + words.join(QLatin1Char(' ')) + QLatin1Char(']'));
    return QString();
}

QStringList helpEntries(const QString& help, const QString& heading) {
    const QStringList lines = help.split(QLatin1Char('\n'));
    const int start = int(lines.indexOf(heading));
    // The name ends at the first gap of two spaces before more text. A third leading space fails
    // \S, so continuation lines indented deeper give no entry.
    static const QRegularExpression entry(QStringLiteral("^  (\\S.*?)(  +\\S.*)?$"));
    QStringList entries;
    // A missing heading gives start -1 and so an empty list.
    for (int i = start + 1; start >= 0 && i < lines.size() && !lines[i].isEmpty(); ++i) {
        const QRegularExpressionMatch match = entry.match(lines[i]);
        // Without a description only an option or a single word counts, so "  Some longer
        // sentence" is passed over.
        if (match.hasMatch() && (match.hasCaptured(2) || match.captured(1).startsWith(QLatin1Char('-')) ||
                                 !match.captured(1).contains(QLatin1Char(' '))))
            entries << match.captured(1);
    }
    return entries;
}
