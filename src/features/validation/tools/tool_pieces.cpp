#include "features/validation/tools/tool_pieces.h"

#include "features/validation/validation_calc.h"

#include "core/theme/app_theme.h"
#include "core/utils/json_text.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/cell_label.h"
#include "core/widgets/field_reveal.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icons.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/scroll_keeper.h"
#include "core/widgets/steady_box_layout.h"
#include "core/widgets/text_field.h"
#include "core/widgets/widget_pieces.h"
#include "core/widgets/wrapping_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qc {

namespace {

// A plain-text edit whose text is written left to right, and whose hint reads left to right where
// that text will stand. Qt paints a placeholder in the application's direction, which in this
// right-to-left window reverses "0 40" into "40 0" and puts it at the right.
class LeftToRightEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    void setHint(const QString &hint)
    {
        m_hint = hint;
        setAccessibleDescription(hint);
        viewport()->update();
    }
    QString hint() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPlainTextEdit::paintEvent(event);
        if (m_hint.isEmpty() || !document()->isEmpty())
            return;
        QPainter p(viewport());
        p.setLayoutDirection(Qt::LeftToRight);
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.setFont(font());
        // Where the first typed line will start: inside the document's margin.
        const int margin = int(document()->documentMargin());
        const QRectF area = QRectF(viewport()->rect()).adjusted(margin, margin, -margin, 0);
        // Painted left to right; a line of a hint holding a Persian letter still reads from the right.
        const QString shown = hasPersian(m_hint) ? userSentence(m_hint) : m_hint;
        p.drawText(area, int(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop | Qt::TextWordWrap), shown);
    }

private:
    QString m_hint;
};

} // namespace

// ---- reading numbers ---------------------------------------------------------------------------

QList<double> nums(const QString &text)
{
    return Numbers::parseList(text);
}

namespace {

// The last texts read and what was read of them. A tool reads all its fields again on every
// keystroke in any of them, and a keystroke in one leaves its long data fields as they were:
// their reading is taken from here rather than parsed again. One per thread, for readers on any.
template <typename Reading>
class ReadMemo {
public:
    using Read = Reading (*)(const QString &);
    explicit ReadMemo(Read read) : m_read(read) {}

    Reading operator()(const QString &text)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first == text) {
                // The most recent first: the fields of a tool take turns.
                m_entries.move(i, 0);
                return m_entries.first().second;
            }
        }
        Reading reading = m_read(text);
        if (m_entries.size() >= kEntries)
            m_entries.removeLast();
        m_entries.prepend({text, reading});
        return reading;
    }

private:
    // The data fields of one tool (two at most), and a few to spare.
    static constexpr qsizetype kEntries = 4;
    Read m_read;
    QList<std::pair<QString, Reading>> m_entries;
};

NumberList parseNums(const QString &text)
{
    NumberList list;
    list.values = Numbers::parseList(text, &list.dropped, &list.outOfRange);
    list.unreadable = int(list.dropped.size());
    return list;
}

LineList parseLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    LineList out;
    if (text.isEmpty())
        return out;
    for (const QString &line : text.split(breaks)) {
        NumberList l = parseNums(line);
        out.lines.append(l.values);
        out.blank.append(line.trimmed().isEmpty());
        out.broken.append(!l.whole() || !l.outOfRange.isEmpty());
        out.unreadable += l.unreadable;
        out.dropped += l.dropped;
        out.outOfRange += l.outOfRange;
    }
    return out;
}

PairList parsePairs(const QString &text)
{
    const LineList lines = parseLines(text);
    PairList pairs;
    pairs.unreadable = lines.unreadable;
    pairs.dropped = lines.dropped;
    pairs.outOfRange = lines.outOfRange;
    for (qsizetype i = 0; i < lines.lines.size(); ++i) {
        const QList<double> &l = lines.lines[i];
        if (l.size() >= 2) {
            pairs.first.append(l[0]);
            pairs.second.append(l[1]);
        } else if (!lines.blank[i] && !lines.broken[i]) {
            ++pairs.shortLines;
        }
    }
    return pairs;
}

} // namespace

NumberList readNums(const QString &text)
{
    thread_local ReadMemo<NumberList> memo(parseNums);
    return memo(text);
}

LineList readLines(const QString &text)
{
    thread_local ReadMemo<LineList> memo(parseLines);
    return memo(text);
}

PairList readPairs(const QString &text)
{
    thread_local ReadMemo<PairList> memo(parsePairs);
    return memo(text);
}

ParamReading readParam(const QString &text, std::optional<double> whenEmpty)
{
    const NumberInput read = Numbers::read(text);
    switch (read.status) {
    case NumberStatus::Ok:
        return {read.value, QString()};
    case NumberStatus::Empty:
        return {whenEmpty, QString()};
    case NumberStatus::OutOfRange:
        return {std::nullopt, Numbers::outOfRangeMessage(text)};
    case NumberStatus::NotANumber:
        break;
    }
    return {std::nullopt, Numbers::notANumberMessage(text.trimmed())};
}

QString payloadText(const OrderedJson &payload, const char *key, const QString &missing)
{
    if (!payload.is_object() || !payload.contains(key))
        return missing;
    const OrderedJson &v = payload.at(key);
    if (v.is_null())
        return missing;
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return JsonText::write(v);
}

// ---- messages -----------------------------------------------------------------------------------

namespace toolText {

QString unreadablePieces(const QStringList &pieces)
{
    if (pieces.isEmpty())
        return QString();
    if (pieces.size() == 1)
        return Numbers::notANumberMessage(pieces.first());
    return QStringLiteral("«") + nameSpan(pieces.first())
           + QStringLiteral("» و %1 مقدار دیگر عدد نیستند؛ عددها را با ارقام لاتین و نقطه\u200cی اعشار بنویسید.")
                 .arg(pieces.size() - 1);
}

QString shortLines(int m)
{
    return QStringLiteral("%1 خط کمتر از دو عدد دارد و در محاسبه نیامد.").arg(m);
}

QString outOfRange(const QStringList &pieces)
{
    if (pieces.isEmpty())
        return ValidationCalc::overflowIssue();
    if (pieces.size() == 1)
        return Numbers::outOfRangeMessage(pieces.first());
    return QStringLiteral("«") + nameSpan(pieces.first().trimmed())
           + QStringLiteral("» و %1 مقدار دیگر خارج از محدوده\u200cی قابل پذیرش\u200cاند.").arg(pieces.size() - 1);
}

QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts) {
        if (!p.isEmpty())
            kept << p;
    }
    return kept.join(QLatin1Char('\n'));
}

} // namespace toolText

namespace {

template <typename Field>
void showMessageOn(Field *field, const QStringList &refusals, const QStringList &notes)
{
    field->setError(toolText::joined(refusals + notes));
    const bool refuses = std::any_of(refusals.cbegin(), refusals.cend(), [](const QString &m) { return !m.isEmpty(); });
    setMessageIsNote(field, !refuses);
}

} // namespace

void showFieldMessage(TextField *field, const QStringList &refusals, const QStringList &notes)
{
    showMessageOn(field, refusals, notes);
}

void showFieldMessage(DataField *field, const QStringList &refusals, const QStringList &notes)
{
    showMessageOn(field, refusals, notes);
}

// ---- number texts -------------------------------------------------------------------------------

QString trimNum(double value)
{
    return Numbers::formatTrimmed(value);
}

QString bidiNum(double value)
{
    const QString text = Numbers::significant(value, 3);
    return text.startsWith(QLatin1Char('-')) ? QStringLiteral("\u200E") + text : text;
}

QString fixedNum(double value, int decimals)
{
    return Numbers::significant(value, decimals);
}

// ---- report charts ------------------------------------------------------------------------------

PdfSeries idealLine(double lo, double hi)
{
    return PdfSeries({QPointF(lo, lo), QPointF(hi, hi)}, QColor(0x75, 0x75, 0x75), true, false, true, 0.8);
}

PdfSeries verdictPoints(const QList<QPointF> &points, const QList<bool> &verdicts)
{
    QList<QColor> colours;
    for (bool ok : verdicts)
        colours << (ok ? QColor(0x16, 0xA3, 0x4A) : QColor(0xEF, 0x44, 0x44));
    return PdfSeries(points, QColor(0x25, 0x63, 0xEB), true, true, false, 1.1, colours);
}

// ---- pieces -------------------------------------------------------------------------------------

TextField *numField(const QString &label, const std::function<void()> &onChange, int width, QWidget *parent)
{
    // A Latin label ending in a sign ("TEa%") keeps the sign at its end inside the right-to-left form.
    const bool persian = hasPersian(label);
    auto *field = new TextField(persian ? label : label + QStringLiteral("\u200E"), QString(), parent);
    field->setLeftToRight(true);
    // Never narrower than its label: a hint cut with "…" loses what the field asks for.
    field->setFixedWidth(std::max(width, field->widthForWholeLabel()));
    field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (onChange)
        QObject::connect(field->edit(), &QLineEdit::textChanged, field, [onChange] { onChange(); });
    return field;
}

QWidget *kv(const QString &label, const QString &value, QWidget *parent)
{
    auto *tile = new RoundedPanel([] { return AppTheme::current().background(); }, {}, 10, parent);
    tile->setObjectName(QStringLiteral("kv:") + label);
    // A tile reads from the right whatever its label begins with ("SD اختلاف", "Mean"): the label
    // whole in its own direction with its colon after it, then the value.
    tile->setLayoutDirection(Qt::RightToLeft);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(4);
    QLabel *name = plainTextLabel(tileLabelText(label), TextStyle::bodySmall, tile);
    name->setObjectName(QStringLiteral("label"));
    row->addWidget(name);
    QLabel *shown = plainTextLabel(tileValueText(value), TextStyle::titleSmall, tile);
    shown->setObjectName(QStringLiteral("value"));
    shown->setStyleSheet(QStringLiteral("color: %1;").arg(colors::primary.name()));
    row->addWidget(shown);
    return tile;
}

StatusBadge *badge(bool ok, const QString &failText, const QString &okText, QWidget *parent)
{
    return ok ? new StatusBadge(okText, colors::success, QStringLiteral("check_circle"), parent)
              : new StatusBadge(failText, colors::error, QStringLiteral("cancel"), parent);
}

QWidget *tr(const QStringList &cells, bool header, std::optional<bool> verdict, QWidget *parent)
{
    auto *row = header ? new RoundedPanel(withAlpha(colors::primary, 0.08), Qt::transparent, 6, parent) : new QWidget(parent);
    // A kept table hands its rows new texts in place (ResultsTable::setRows).
    auto *line = new SteadyBoxLayout(QBoxLayout::LeftToRight, row);
    line->setContentsMargins(6, header ? 8 : 6, 6, header ? 8 : 6);
    line->setSpacing(4);
    for (const QString &cell : cells) {
        QLabel *label = header ? plainTextLabel(cell, TextStyle::labelMedium, row) : new CellLabel(cell, row);
        if (!header) {
            label->setTextFormat(Qt::PlainText);
            setTextStyle(label, TextStyle::bodySmall);
            // The cells share their row's width equally whatever their numbers (as they did in
            // every row with room for its numbers), so a new number never lays the table out again.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        label->setAlignment(Qt::AlignCenter);
        if (header) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
            label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        }
        label->setMinimumWidth(0);
        line->addWidget(label, 1);
    }
    auto *icon = new VerdictIcon(row);
    if (!header && verdict) {
        icon->setPixmap(iconPixmap(*verdict ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                                   *verdict ? colors::success : colors::error, 16, row->devicePixelRatioF()));
        icon->setOk(*verdict);
    }
    line->addWidget(icon);
    return row;
}

VerdictIcon::VerdictIcon(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("verdict"));
    setFixedSize(24, 16);
    setAlignment(Qt::AlignCenter);
}

void VerdictIcon::setVerdict(std::optional<bool> verdict, const QPixmap &okMark, const QPixmap &failMark)
{
    if (verdict) {
        setPixmap(*verdict ? okMark : failMark);
        m_ok = *verdict;
    } else {
        clear();
        m_ok = QVariant();
    }
}

namespace {

// A widget whose size is fixed gives a layout the same measures whatever it shows.
bool hasFixedSize(const QWidget *w)
{
    const QSize min = w->minimumSize();
    return min.width() > 0 && min.height() > 0 && min == w->maximumSize();
}

// Out of the table at once; deleted once the event that led here has ended.
void discard(QWidget *w)
{
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

} // namespace

ResultsTable::ResultsTable(const QStringList &header, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("resultsTable"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(2);
    m_column->addWidget(qc::tr(header, true, std::nullopt, this));
}

ResultsTable::Row ResultsTable::makeRow(int index, const QStringList &cells, std::optional<bool> verdict)
{
    Row row;
    row.widget = qc::tr(cells, false, verdict, blockOf(index));
    row.widget->setObjectName(QStringLiteral("row-%1").arg(index + 1));
    for (QLabel *l : row.widget->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (auto *icon = qobject_cast<VerdictIcon *>(l))
            row.icon = icon;
        else
            row.cells << static_cast<CellLabel *>(l);  // every cell of a row that is no header
    }
    row.texts = cells;
    row.verdict = verdict;
    return row;
}

QWidget *ResultsTable::blockOf(qsizetype index)
{
    const qsizetype b = index / kBlock;
    while (m_blocks.size() <= b) {
        auto *block = new QWidget(this);
        auto *col = new QVBoxLayout(block);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(m_column->spacing());
        m_column->addWidget(block);
        block->show();
        m_blocks.append(block);
    }
    return m_blocks[b];
}

void ResultsTable::setRows(const QList<QStringList> &rows, const QList<bool> &verdicts)
{
    const qsizetype before = m_rows.size();
    QSet<QWidget *> touched;
    const auto verdictOf = [&](qsizetype i) {
        return i < verdicts.size() ? std::optional<bool>(verdicts[i]) : std::nullopt;
    };
    // The two verdict icons, drawn once for the table rather than looked up for every row.
    if (const qreal dpr = devicePixelRatioF(); m_iconRatio != dpr) {
        m_iconRatio = dpr;
        m_okIcon = iconPixmap(QStringLiteral("check_circle"), colors::success, 16, dpr);
        m_failIcon = iconPixmap(QStringLiteral("cancel"), colors::error, 16, dpr);
    }
    // Of a row out of view, the new texts mark nothing for painting (it is painted as it then
    // is when it comes into view); of one in view, only the changed cells are painted again.
    const QRect shown = shownPart(this);
    QVarLengthArray<qsizetype, 16> changed;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const std::optional<bool> verdict = verdictOf(i);
        if (i < m_rows.size() && m_rows[i].cells.size() == rows[i].size()) {
            Row &row = m_rows[i];
            const QStringList &texts = rows[i];
            if (row.verdict == verdict && row.texts == texts)
                continue;
            // New numbers leave the row, its block and the table as they are laid out (the
            // cells' width is their share of the row, their height the font's).
            const QWidget *block = row.widget->parentWidget();
            const bool inView = QRect(block->pos() + row.widget->pos(), row.widget->size()).intersects(shown);
            changed.clear();
            bool keepsMeasures = row.verdict == verdict || hasFixedSize(row.icon);
            for (qsizetype c = 0; c < texts.size(); ++c) {
                if (row.texts[c] == texts[c])
                    continue;
                changed.append(c);
                keepsMeasures = keepsMeasures && row.cells[c]->keepsMeasuresWith(texts[c]);
            }
            const auto change = [&] {
                for (const qsizetype c : std::as_const(changed)) {
                    row.texts[c] = texts[c];
                    if (inView) {
                        row.cells[c]->setText(texts[c]);
                    } else {
                        UnpaintedChange unpainted(row.cells[c]);
                        row.cells[c]->setText(texts[c]);
                    }
                }
                if (row.verdict != verdict) {
                    if (inView) {
                        row.icon->setVerdict(verdict, m_okIcon, m_failIcon);
                    } else {
                        UnpaintedChange unpainted(row.icon);
                        row.icon->setVerdict(verdict, m_okIcon, m_failIcon);
                    }
                    row.verdict = verdict;
                }
            };
            // Numbers of the same height as those they replace need not even be measured.
            auto *line = static_cast<SteadyBoxLayout *>(row.widget->layout());
            if (keepsMeasures)
                line->changeKeepingMeasures(change);
            else
                line->changeInPlace(change);
            continue;
        }
        Row row = makeRow(int(i), rows[i], verdict);
        QLayout *block = blockOf(i)->layout();
        touched.insert(blockOf(i));
        if (i < m_rows.size()) {
            // Another number of cells: the row is made again in its place.
            delete block->replaceWidget(m_rows[i].widget, row.widget);
            discard(m_rows[i].widget);
            m_rows[i] = row;
        } else {
            block->addWidget(row.widget);
            m_rows.append(row);
        }
        row.widget->show();
    }
    if (m_rows.size() > rows.size()) {
        // Whole blocks go with their rows; of the last block kept, the rows no longer shown.
        const qsizetype blocks = (rows.size() + kBlock - 1) / kBlock;
        while (m_blocks.size() > blocks)
            discard(m_blocks.takeLast());
        for (qsizetype i = rows.size(); i < std::min(m_rows.size(), blocks * kBlock); ++i)
            discard(m_rows[i].widget);
        m_rows.resize(rows.size());
    }
    // Each block that gained, lost or remade rows drops its size in the column above it too,
    // not only the table in its own.
    if (!rows.isEmpty() && before > rows.size())
        touched.insert(m_blocks[(rows.size() - 1) / kBlock]);
    for (QWidget *block : std::as_const(touched))
        relayoutAncestors(block);
    if (m_rows.size() != before)
        relayoutAncestors(this);
}

QWidget *resultsTable(const QStringList &header, const QList<QStringList> &rows, const QList<bool> &verdicts,
                      QWidget *parent)
{
    auto *table = new ResultsTable(header, parent);
    table->setRows(rows, verdicts);
    return table;
}

DataField::DataField(const QString &label, const QString &hint, int minLines, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (!label.isEmpty()) {
        QLabel *name = plainTextLabel(label, TextStyle::labelMedium, this);
        name->setObjectName(QStringLiteral("label"));
        col->addWidget(name);
    }
    auto *edit = new LeftToRightEdit(this);
    m_edit = edit;
    m_edit->setProperty("filled", true);
    m_edit->setAccessibleName(withoutDirectionMarks(label));
    edit->setHint(hint);
    m_edit->setLayoutDirection(Qt::LeftToRight);
    QTextOption option = m_edit->document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    m_edit->document()->setDefaultTextOption(option);
    m_edit->setTabChangesFocus(true);
    const int lineHeight = m_edit->fontMetrics().lineSpacing();
    m_edit->setMinimumHeight(std::max(minLines, 2) * lineHeight + 24);
    col->addWidget(m_edit);
    m_error = new WrappingLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->hide();
    col->addWidget(m_error);
    connect(m_edit, &QPlainTextEdit::textChanged, this, &DataField::changed);
}

QString DataField::text() const
{
    return m_edit->toPlainText();
}

void DataField::setText(const QString &text)
{
    m_edit->setPlainText(text);
}

QString DataField::hint() const
{
    return static_cast<const LeftToRightEdit *>(m_edit)->hint();
}

void DataField::setError(const QString &message)
{
    m_message = message;
    // A Persian message reads from the right also when a line begins with a number or a Latin word.
    m_error->setText(rtlParagraphs(message));
    m_error->setVisible(!message.isEmpty());
}

QString DataField::error() const
{
    return m_message;
}

RoundedPanel::RoundedPanel(Colour fill, Colour border, double radius, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_border(std::move(border)), m_radius(radius)
{
}

RoundedPanel::RoundedPanel(QColor fill, QColor border, double radius, QWidget *parent)
    : RoundedPanel([fill] { return fill; }, border.alpha() > 0 ? Colour([border] { return border; }) : Colour(), radius,
                   parent)
{
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    if (m_fill)
        p.fillPath(path, m_fill());
    if (m_border) {
        p.setPen(QPen(m_border(), 1));
        p.drawPath(path);
    }
}

QWidget *cardTitle(const QString &icon, const QString &title, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel(icon, colors::primary, 22, w));
    QLabel *label = plainTextLabel(title, TextStyle::titleMedium, w, true);
    label->setObjectName(QStringLiteral("title"));
    row->addWidget(label, 1);
    return w;
}

QLabel *smallText(const QString &text, QWidget *parent)
{
    return plainTextLabel(text, TextStyle::bodySmall, parent, true);
}

ToolColumn::ToolColumn(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The saved records are made anew on a reload or a theme change: the column stays where it was.
    new ScrollKeeper(m_scroll);
    outer->addWidget(m_scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("toolContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    m_top = new QVBoxLayout;
    m_top->setSpacing(16);
    col->addLayout(m_top);
    m_results = new QWidget(content);
    m_results->setObjectName(QStringLiteral("results"));
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(16);
    col->addWidget(m_results);
    m_results->hide();
    m_bottom = new QVBoxLayout;
    m_bottom->setSpacing(16);
    col->addLayout(m_bottom);
    col->addStretch(1);
    m_scroll->setWidget(content);
}

void ToolColumn::addTop(QWidget *w)
{
    m_top->addWidget(w);
}

namespace {
const char *const kLastingResult = "lastingResult";
const char *const kTrailingResult = "trailingResult";
}

void ToolColumn::clearResults()
{
    bool anyShown = false;
    for (int i = m_resultsLayout->count() - 1; i >= 0; --i) {
        QWidget *w = m_resultsLayout->itemAt(i)->widget();
        if (w && w->property(kLastingResult).toBool()) {
            anyShown = anyShown || !w->isHidden();
            continue;
        }
        QLayoutItem *item = m_resultsLayout->takeAt(i);
        if (w) {
            passFocusBeforeLeaving(w);
            discard(w);
        }
        delete item;
    }
    // A lasting result keeps the part shown: hiding and showing it again would go through every
    // widget of that result.
    if (!anyShown)
        m_results->hide();
}

void ToolColumn::addResult(QWidget *w)
{
    // Before the trailing results, which stand last.
    int at = m_resultsLayout->count();
    while (at > 0) {
        QWidget *before = m_resultsLayout->itemAt(at - 1)->widget();
        if (!before || !before->property(kTrailingResult).toBool())
            break;
        --at;
    }
    m_resultsLayout->insertWidget(at, w);
    m_results->show();
}

void ToolColumn::addLastingResult(QWidget *w)
{
    w->setProperty(kLastingResult, true);
    addResult(w);
}

void ToolColumn::addTrailingResult(QWidget *w)
{
    w->setProperty(kLastingResult, true);
    w->setProperty(kTrailingResult, true);
    m_resultsLayout->addWidget(w);
    m_results->show();
}

void ToolColumn::dropResult(QWidget *w)
{
    if (!w)
        return;
    m_resultsLayout->removeWidget(w);
    discard(w);
}

void ToolColumn::addBottom(QWidget *w)
{
    m_bottom->addWidget(w);
}

} // namespace qc
