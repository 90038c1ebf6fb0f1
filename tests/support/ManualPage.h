#pragma once
#include <QString>
#include <QStringList>

// A manual page's source (roff with the man macros), read as the text it shows: enough to compare its lists
// of commands and options with the program's --help, so that the two cannot drift apart.
class ManualPage {
  public:
    // Reads the page at path; an unreadable page has no sections (the test then fails on what it lacks).
    explicit ManualPage(const QString& path);

    // Each synopsis (.SY ... .YS) as one line: "vortigan-cars-cli [--offset N] info ROM".
    QStringList synopses() const { return synopses_; }
    // The heads of the items (.TP) of a section, as text: "--offset N", "-h, --help".
    QStringList itemHeads(const QString& section) const;

    // One line of the source as the text it shows: macros of fonts give their words (.B, .I: with spaces;
    // .BR and the like: alternating fonts, without), .OP gives "[words]", others nothing.
    static QString shownText(const QString& line);

  private:
    QStringList lines_;
    QStringList synopses_;
};

// The entries of a --help list: each line indented by two spaces whose name is followed by two spaces or
// more ("  --offset N   the first..." gives "--offset N"), or an option alone on its line, from the line
// after heading to the first empty line.
QStringList helpEntries(const QString& help, const QString& heading);
