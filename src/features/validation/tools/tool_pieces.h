// What the validation tool tabs share: reading typed numbers (with the messages for what could
// not be read), the number texts, and the small result pieces (fields, tiles, badges, table rows).
#pragma once

#include "core/pdf/pdf_chart.h"
#include "features/validation/records/record_json.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace qc {

class CellLabel;
class StatusBadge;
class TextField;

// ---- reading numbers ---------------------------------------------------------------------------

// The numbers of a list text (split at blanks, tabs, line breaks, "," and "،"); pieces that are
// not numbers are dropped.
QList<double> nums(const QString &text);

// A list text read with a count of the pieces that were not numbers.
// A result is judged only from a list that was read whole (whole()): while pieces were dropped,
// the tools show what was computed from the rest but no verdict, and give no report.
struct NumberList {
    QList<double> values;
    int unreadable = 0;
    QStringList dropped;  // the pieces that were not numbers, in order
    QStringList outOfRange;  // numbers beyond what the program carries, neither kept nor dropped
    bool whole() const { return unreadable == 0; }
};
NumberList readNums(const QString &text);

// A text of lines (split at "\r\n", "\r" and "\n"), each read as a number list. Blank lines are
// kept, so line positions stay those of the text.
struct LineList {
    QList<QList<double>> lines;
    QList<bool> blank;   // per line: nothing but blanks
    QList<bool> broken;  // per line: a piece of it was not a number
    int unreadable = 0;  // pieces of all lines together that were not numbers
    QStringList dropped;  // those pieces, in order
    QStringList outOfRange;  // numbers of all lines beyond what the program carries
    bool whole() const { return unreadable == 0; }
};
LineList readLines(const QString &text);

// The pairs of a line list: every line with at least two numbers gives (first, second); further
// numbers are ignored. shortLines counts the lines that are not blank and give fewer than two
// though every piece of them was a number: a line short of a piece that was not a number has one
// fault, that piece, and one message.
struct PairList {
    QList<double> first, second;
    int shortLines = 0;
    int unreadable = 0;
    QStringList dropped;  // the pieces that were not numbers, in order
    QStringList outOfRange;  // numbers beyond what the program carries; their lines give no pair
    // Every piece was a number. A line with one number is read too: it is no pair and is left
    // out, which its own message says, but nothing in it was unreadable. While a piece was not
    // read, the pairs are not shown at all: a piece missing from a line moves the next one into
    // its place, so no figure may rest on a pairing it broke.
    bool whole() const { return unreadable == 0; }
};
PairList readPairs(const QString &text);

// A parameter field of a tool (a limit, a concentration, an allowed error). An empty field takes
// the tool's default; a text that is not a number, or a number out of range, refuses like a data
// field: its message stands under the field, nothing that rests on it is judged or shown, and the
// tool neither saves nor prints.
struct ParamReading {
    std::optional<double> value;  // the number read, or the default of an empty field
    QString message;              // why the field refuses; empty while it does not
    bool refused() const { return !message.isEmpty(); }
};
// whenEmpty: the default of an empty field (none: an empty field gives no value, and no refusal).
ParamReading readParam(const QString &text, std::optional<double> whenEmpty);

// The text form of a payload member: a string as it is, another value as JSON text, a missing
// member (or null) as missing.
QString payloadText(const OrderedJson &payload, const char *key, const QString &missing = {});

// ---- the messages under fields ------------------------------------------------------------------

namespace toolText {
// The pieces of a field that are not numbers, the first of them quoted; empty when there is none.
QString unreadablePieces(const QStringList &pieces);
// m lines (not blank) with fewer than two numbers.
QString shortLines(int m);
// Typed values beyond what the program carries, the first of them quoted as an unreadable piece
// is; without pieces, values whose figures the calculation could not carry.
QString outOfRange(const QStringList &pieces);
// The messages that apply joined one under the other (empty parts left out).
QString joined(const QStringList &parts);
} // namespace toolText

class DataField;

// Puts under a field what it says of its input: the refusals (a result may not rest on the field;
// save and print refuse while one shows) over the notes (what the tool's rule left out, which a
// result may stand without). Empty parts are left out; nothing at all hides the message.
void showFieldMessage(TextField *field, const QStringList &refusals, const QStringList &notes = {});
void showFieldMessage(DataField *field, const QStringList &refusals, const QStringList &notes = {});

// ---- number texts -------------------------------------------------------------------------------

// A whole number without decimals (5.0 -> "5"), another in its shortest exact form (2.5 -> "2.5").
QString trimNum(double value);
// Three decimals (a small value with two significant digits); a negative value starts with a left-to-right mark so its sign stays in front.
QString bidiNum(double value);
// k decimals, a small value with the decimals two significant digits need (Numbers::significant).
QString fixedNum(double value, int decimals);

// ---- report charts ------------------------------------------------------------------------------

// The dashed grey ideal line y = x over [lo, hi] of a report chart.
PdfSeries idealLine(double lo, double hi);
// Points joined by a blue line with dots, each dot green when its verdict holds and red otherwise.
PdfSeries verdictPoints(const QList<QPointF> &points, const QList<bool> &verdicts);

// ---- pieces -------------------------------------------------------------------------------------

// A compact labelled single-line field of the given width, left to right, for numbers; every
// edit runs onChange. The field belongs to parent.
TextField *numField(const QString &label, const std::function<void()> &onChange, int width, QWidget *parent);

// A result tile: the label in small text followed by ": ", then the value in the primary colour.
QWidget *kv(const QString &label, const QString &value, QWidget *parent = nullptr);

// Green with a check for a true verdict (ok text), red with a cancel icon otherwise (fail text).
StatusBadge *badge(bool ok, const QString &failText, const QString &okText, QWidget *parent = nullptr);

// One row of a results table: the cells centred in small text; a header row bold on the primary
// colour at 8 %; one more trailing cell holding the verdict icon when a verdict is given.
QWidget *tr(const QStringList &cells, bool header, std::optional<bool> verdict, QWidget *parent = nullptr);

// The multi-line data field: a label, the text written left to right with a hint while empty,
// and a message under it.
class DataField : public QWidget {
    Q_OBJECT
public:
    DataField(const QString &label, const QString &hint, int minLines, QWidget *parent = nullptr);

    QPlainTextEdit *edit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    // The hint shown while the field is empty, left to right where the typed text will stand.
    QString hint() const;
    void setError(const QString &message);
    QString error() const;

Q_SIGNALS:
    // Every change of the text (typed, pasted or set).
    void changed();

private:
    QPlainTextEdit *m_edit = nullptr;
    QLabel *m_error = nullptr;
    QString m_message;
};

// The mark that ends a results row: a check, a cancel or nothing. Its "ok" property is the
// verdict shown, a bool, or no value while there is none.
class VerdictIcon : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QVariant ok READ ok WRITE setOk)
public:
    explicit VerdictIcon(QWidget *parent = nullptr);

    QVariant ok() const { return m_ok; }
    void setOk(const QVariant &ok) { m_ok = ok; }
    // The mark of verdict (none without one); the pixmaps are the two marks.
    void setVerdict(std::optional<bool> verdict, const QPixmap &okMark, const QPixmap &failMark);

private:
    // Declared, not dynamic: a dynamic property's change is an event sent through the whole
    // chain of event handlers, for each of a thousand rows whose verdict a keystroke turns.
    QVariant m_ok;
};

// A table of tr rows: the header, then one row per entry with its verdict. Handed new rows, it
// changes only the cells whose text or verdict changed and keeps every other row's widgets, so
// a keystroke in a long data field costs what it changes, not the whole table.
class ResultsTable : public QWidget {
public:
    explicit ResultsTable(const QStringList &header, QWidget *parent = nullptr);

    void setRows(const QList<QStringList> &rows, const QList<bool> &verdicts);
    int rowCount() const { return int(m_rows.size()); }

private:
    struct Row {
        QWidget *widget = nullptr;
        QList<CellLabel *> cells;
        QStringList texts;  // what the cells show, read without touching them
        VerdictIcon *icon = nullptr;
        std::optional<bool> verdict;
    };
    Row makeRow(int index, const QStringList &cells, std::optional<bool> verdict);
    QWidget *blockOf(qsizetype index);

    // The rows stand in blocks of kBlock, laid out one under the other as one column: a changed
    // row is laid out again with its block (and the blocks), and painted looking past the rows
    // of its block only, not every row of a long table.
    static constexpr qsizetype kBlock = 32;
    QVBoxLayout *m_column = nullptr;
    QList<QWidget *> m_blocks;
    QList<Row> m_rows;
    qreal m_iconRatio = 0;
    QPixmap m_okIcon, m_failIcon;
};

QWidget *resultsTable(const QStringList &header, const QList<QStringList> &rows, const QList<bool> &verdicts,
                      QWidget *parent = nullptr);

// A rounded panel painted when shown, so that theme colours follow a change of theme: the fill
// (and, when given, a 1-pixel border) come from the functions.
class RoundedPanel : public QWidget {
public:
    using Colour = std::function<QColor()>;
    RoundedPanel(Colour fill, Colour border, double radius, QWidget *parent = nullptr);
    // Fixed colours; a transparent border draws none.
    RoundedPanel(QColor fill, QColor border, double radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Colour m_fill, m_border;
    double m_radius;
};

// A card's heading: an icon in the primary colour and the title.
QWidget *cardTitle(const QString &icon, const QString &title, QWidget *parent);
// A small muted text that wraps (help texts and notes).
QLabel *smallText(const QString &text, QWidget *parent);

// The frame of a tool tab: a scrolling column with a 24-pixel margin whose cards stand 16 pixels
// apart. Inputs are added once; the results part is emptied and filled again on every change, so
// the field being typed in keeps its focus and cursor.
class ToolColumn : public QWidget {
    Q_OBJECT
public:
    explicit ToolColumn(QWidget *parent = nullptr);

    // Adds a piece above the results part (the input cards).
    void addTop(QWidget *w);
    // The results part: everything in it but the lasting results is deleted by clearResults.
    void clearResults();
    void addResult(QWidget *w);
    // A result that stays through clearResults, for a tab that updates it in place; it stands
    // before the results added after it. dropResult takes it out and deletes it.
    void addLastingResult(QWidget *w);
    // A lasting result that stands after every other result, also those added after it (the
    // chart under a tab's results).
    void addTrailingResult(QWidget *w);
    void dropResult(QWidget *w);
    // Adds a piece below the results part (the records section).
    void addBottom(QWidget *w);
    QWidget *resultsPart() const { return m_results; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_top = nullptr;
    QWidget *m_results = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    QVBoxLayout *m_bottom = nullptr;
};

} // namespace qc
