/*
 * Parses the numbers typed into the bias, total error and sigma tool, keeps its input rows, works
 * out each row's results and shows them in a tab, in a printable report and in a saved payload.
 * BiasTeSigmaTabState owns the rows: each InputRow holds one editor panel with five TextFields,
 * and every edit emits inputsChanged. Any change to the row list emits rowsReplaced, which the tab
 * meets with layOutRows, while inputsChanged is met with refresh. Both refresh and reportFor run
 * the static calc over a plain snapshot of the texts, so results, messages, report and chart all
 * come from one reading. A removed row's editor is hidden at once and deleted only after the
 * current event has been handled.
 */
#include "features/validation/tools/bias_te_sigma_tab.h"

#include "core/theme/app_theme.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/chip.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icons.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "core/widgets/widget_pieces.h"
#include "features/validation/charts/sigma_bar_chart.h"
#include "features/validation/tools/tool_pieces.h"
#include "features/validation/charts/validation_charts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qc {

// Only a read with status Ok gives a value. Empty, not-a-number and out-of-range texts all give
// none, so a caller that must tell these cases apart uses readLabNumber instead.
std::optional<double> parseLabNumber(const QString &text)
{
    const NumberInput read = readLabNumber(text);
    return read.ok() ? std::optional<double>(read.value) : std::nullopt;
}

// Trims the text and calls a blank one Empty without reading further. It then rewrites Persian and
// Arabic-Indic digits, the Arabic decimal separator and the Unicode minus sign into their ASCII
// forms, so that "۱٫۵" reaches Numbers::read as "1.5". Every other character is passed on
// unchanged, and Numbers::read judges it.
NumberInput readLabNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {NumberStatus::Empty, 0.0};
    QString ascii;
    ascii.reserve(trimmed.size());
    for (QChar c : trimmed) {
        const char16_t u = c.unicode();
        // Each ten-code run maps by its offset from its first code: U+06F3 becomes '0' + 3, which
        // is '3'.
        if (u >= 0x06F0 && u <= 0x06F9)
            ascii += QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            ascii += QChar(u'0' + (u - 0x0660));
        else if (u == 0x066B)
            ascii += QLatin1Char('.');
        else if (u == 0x2212)
            ascii += QLatin1Char('-');
        else
            ascii += c;
    }
    // The final status (Ok, NotANumber, OutOfRange and so on) and the value both come from
    // Numbers::read.
    return Numbers::read(ascii);
}

namespace {

// Inputs echoed in the table and the report are printed through Numbers::formatTrimmed.
QString wholeForm(double v)
{
    return Numbers::formatTrimmed(v);
}

// The payload keys of a row, in the order of InputRow::all(). Index 0 is the name; indexes 1 to 4
// are the four numbers, and calc, valueName and refusedField number those fields the same way.
// Reordering this list changes both the saved JSON and the editors' object names.
const char *const kKeys[] = {"name", "lab", "group", "cv", "tea"};

// The small circle with a row's position.
class PositionCircle : public QWidget {
public:
    explicit PositionCircle(QWidget *parent) : QWidget(parent) { setFixedSize(28, 28); }
    // Besides repainting, the number is also stored as the widget's "position" property, so it can
    // be read without painting.
    void setPosition(int k)
    {
        m_k = k;
        setProperty("position", k);
        update();
    }

protected:
    // A lightly tinted disc, inset by one pixel so its antialiased edge is not clipped, with the
    // number centred on it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(colors::primary, 0.12));
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        p.setPen(colors::primary);
        p.setFont(AppTheme::font(TextStyle::labelMedium));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_k));
    }

private:
    int m_k = 0;
};

} // namespace

// ---- rows -----------------------------------------------------------------------------------------

bool InputRow::isEmpty() const
{
    // A missing field is skipped, and text made only of whitespace counts as empty. payload relies
    // on this to leave blank rows out of the save.
    for (TextField *f : all()) {
        if (f && !f->text().trimmed().isEmpty())
            return false;
    }
    return true;
}

// Writes all five keys in kKeys order, using the text exactly as typed without trimming. A field
// that no longer exists writes an empty value, so every saved row has the same shape.
OrderedJson InputRow::toJson() const
{
    OrderedJson o = OrderedJson::object();
    const QList<TextField *> fields = all();
    for (int i = 0; i < 5; ++i)
        o[kKeys[i]] = fields[i] ? fields[i]->text().toStdString() : std::string();
    return o;
}

// Only fields that still exist are filled. payloadText supplies each key's text from the saved
// object.
void InputRow::fill(const OrderedJson &object)
{
    const QList<TextField *> fields = all();
    for (int i = 0; i < 5; ++i) {
        if (fields[i])
            fields[i]->setText(payloadText(object, kKeys[i]));
    }
}

void InputRow::dispose()
{
    // deleteLater defers the deletion to the event loop, so a signal that is still being delivered
    // to the panel's children ends first.
    if (editor)
        editor->deleteLater();
}

// ---- the state ------------------------------------------------------------------------------------

BiasTeSigmaTabState::BiasTeSigmaTabState(QWidget *tab) : QObject(tab), m_tab(tab)
{
    // The state starts with one blank row, so the input card never opens empty.
    m_records = new SavableToolState(*this, tab);
    m_rows = {newRow()};
}

BiasTeSigmaTabState::~BiasTeSigmaTabState() = default;

QString BiasTeSigmaTabState::reportTitle()
{
    return QStringLiteral("بایاس (Bias)، خطای کل (TE) و سیگما (Sigma)");
}

// Row ids only grow and are never reused within a state. Handlers that capture an id therefore
// find their own row, or find nothing once it is gone.
std::shared_ptr<InputRow> BiasTeSigmaTabState::newRow()
{
    auto row = std::make_shared<InputRow>();
    row->id = m_nextRowId++;
    buildEditor(*row);
    return row;
}

// Builds the row's panel, parented to the tab for now; layOutRows later moves it into the input
// card. The circle sits at the start, the flowing fields in the middle and the delete button at
// the end.
void BiasTeSigmaTabState::buildEditor(InputRow &row)
{
    auto *box = new RoundedPanel([] { return AppTheme::current().background(); },
                                 [] { return AppTheme::current().divider(); }, 12, m_tab);
    box->setObjectName(QStringLiteral("bts-row-%1").arg(row.id));
    // The position at the start and the delete button at the end of the row, the five fields
    // between them wrapping onto further lines when the window is narrow: the button always
    // ends the row's first line, never a line of its own.
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    auto *circle = new PositionCircle(box);
    circle->setObjectName(QStringLiteral("position"));
    auto *fieldsBox = new QWidget(box);
    fieldsBox->setObjectName(QStringLiteral("fields"));
    auto *flow = new FlowLayout(fieldsBox, 10, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    line->addWidget(fieldsBox, 1);
    // Every keystroke in any field emits inputsChanged, which the tab answers by recomputing
    // everything in refresh.
    const auto changed = [this] { emit inputsChanged(); };
    row.name = new TextField(QStringLiteral("نام تست"), QString(), fieldsBox);
    row.name->setObjectName(QStringLiteral("name"));
    row.name->setFixedWidth(170);
    // The circle and the delete button stand level with the first line's field boxes.
    const int boxHeight = row.name->edit()->sizeHint().height();
    // Pads a side widget down by TextField::boxTop() plus half of the difference in height, so it
    // is centred on the first line's edit box. For example, a box 36 high and a widget 28 high add
    // 4 pixels. The stretch below keeps it at the top when the fields wrap. An index of 0 puts the
    // widget first and -1 appends it last.
    const auto besideFields = [line, boxHeight](QWidget *w, int index) {
        auto *side = new QVBoxLayout;
        side->setContentsMargins(0, 0, 0, 0);
        side->addSpacing(TextField::boxTop() + std::max(0, (boxHeight - w->sizeHint().height()) / 2));
        side->addWidget(w);
        side->addStretch(1);
        line->insertLayout(index, side);
    };
    besideFields(circle, 0);
    connect(row.name->edit(), &QLineEdit::textChanged, this, changed);
    flow->addWidget(row.name);
    const QStringList labels{QStringLiteral("نتیجه آزمایشگاه"), QStringLiteral("میانگین گروه"),
                             QStringLiteral("CV آزمایشگاه (٪)"), QStringLiteral("TEa مجاز تست (٪)")};
    // Pointers to the four QPointer members let one loop build and store the four number fields.
    QPointer<TextField> *numbers[] = {&row.lab, &row.group, &row.cv, &row.tea};
    for (int i = 0; i < 4; ++i) {
        *numbers[i] = numField(labels[i], changed, 130, fieldsBox);
        (*numbers[i])->setObjectName(QString::fromLatin1(kKeys[i + 1]));
        flow->addWidget(*numbers[i]);
    }
    QPushButton *remove = flatIconButton(QStringLiteral("delete"), colors::error, QStringLiteral("حذف این ردیف"), box);
    remove->setObjectName(QStringLiteral("remove"));
    // The id is captured rather than the row itself, because the row may already have left m_rows
    // by the time the button is clicked.
    const int id = row.id;
    connect(remove, &QPushButton::clicked, this, [this, id] { removeRow(id); });
    besideFields(remove, -1);

    // Return moves on; in the last row's TEa it adds a row.
    const QList<TextField *> fields = row.all();
    // The row is looked up by id at each press, because m_rows is replaced wholesale. Fields 0 to
    // 3 hand focus to the next field. TEa in the last row adds a new row, and TEa in any other row
    // moves to the next row's name.
    for (int i = 0; i < 5; ++i) {
        connect(fields[i]->edit(), &QLineEdit::returnPressed, this, [this, id, i] {
            const auto at = std::find_if(m_rows.cbegin(), m_rows.cend(), [id](const auto &r) { return r->id == id; });
            if (at == m_rows.cend())
                return;
            if (i < 4) {
                (*at)->all()[i + 1]->edit()->setFocus();
            } else if (at + 1 == m_rows.cend()) {
                addRow();
            } else {
                (*(at + 1))->name->edit()->setFocus();
            }
        });
    }
    row.editor = box;
}

// The list is taken by value, so its shared pointers keep the InputRows alive until the zero-delay
// timer runs. Because the timer belongs to this state, the disposal is skipped if the state is
// destroyed first.
void BiasTeSigmaTabState::releaseLater(QList<std::shared_ptr<InputRow>> rows)
{
    // After the next frame, when the screen no longer shows the rows' fields.
    QTimer::singleShot(0, this, [rows] {
        for (const auto &r : rows)
            r->dispose();
    });
}

// Builds the new list and then assigns it. rowsReplaced comes before inputsChanged, so the new
// editor is laid out before refresh reads it. Focus is given on a zero-delay timer, after layout,
// and only while both the state and the row's name field still exist.
void BiasTeSigmaTabState::addRow()
{
    QList<std::shared_ptr<InputRow>> next = m_rows;
    std::shared_ptr<InputRow> row = newRow();
    next.append(row);
    m_rows = next;
    emit rowsReplaced();
    emit inputsChanged();
    QPointer<BiasTeSigmaTabState> self(this);
    QTimer::singleShot(0, this, [self, row] {
        if (self && row->name)
            row->name->edit()->setFocus();
    });
}

// An id that is not in the list returns without emitting anything. If the last remaining row is
// removed, a fresh blank row takes its place, so one row is always left.
void BiasTeSigmaTabState::removeRow(int id)
{
    QList<std::shared_ptr<InputRow>> next, gone;
    for (const auto &r : m_rows)
        (r->id == id ? gone : next).append(r);
    if (gone.isEmpty())
        return;
    if (next.isEmpty())
        next = {newRow()};
    // The keyboard focus (on the delete button just pressed) goes to the row that takes the
    // removed one's place, so the page stays where it is and the next delete is one key away.
    const qsizetype at = m_rows.indexOf(gone.first());
    const std::shared_ptr<InputRow> &heir = next[std::min(at, next.size() - 1)];
    QWidget *heirButton = heir->editor ? heir->editor->findChild<QPushButton *>(QStringLiteral("remove")) : nullptr;
    for (const auto &r : gone) {
        if (r->editor) {
            // Focus is handed on before the panel is hidden, so that hiding does not send focus to
            // a widget Qt picks on its own.
            passFocusBeforeLeaving(r->editor, heirButton);
            r->editor->hide();
        }
    }
    m_rows = next;
    emit rowsReplaced();
    emit inputsChanged();
    releaseLater(gone);
}

// Editors that stay in the new list are kept as they are; only the ones leaving are hidden and
// later disposed. This method emits no inputsChanged; each caller emits it after calling.
void BiasTeSigmaTabState::replaceRows(QList<std::shared_ptr<InputRow>> rows)
{
    const QList<std::shared_ptr<InputRow>> previous = m_rows;
    for (const auto &r : previous) {
        if (r->editor && !rows.contains(r)) {
            passFocusBeforeLeaving(r->editor);
            r->editor->hide();
        }
    }
    m_rows = std::move(rows);
    emit rowsReplaced();
    QList<std::shared_ptr<InputRow>> gone;
    for (const auto &r : previous) {
        if (!m_rows.contains(r))
            gone << r;
    }
    releaseLater(gone);
}

// A snapshot of each row's five texts in row order. It lets the static calc and reportFor work
// without touching widgets.
QList<BiasTeSigmaTabState::RowTexts> BiasTeSigmaTabState::texts() const
{
    QList<RowTexts> out;
    for (const auto &r : m_rows)
        out << RowTexts{r->name->text(), r->lab->text(), r->group->text(), r->cv->text(), r->tea->text()};
    return out;
}

BiasTeSigmaCalc BiasTeSigmaTabState::calc() const
{
    return calc(texts());
}

// Numbers fields 1 to 4 the same way calc does. Any number other than 1, 2 or 3 gives the TEa
// name.
QString BiasTeSigmaTabState::valueName(int field)
{
    switch (field) {
    case 1:
        return QStringLiteral("نتیجه آزمایشگاه");
    case 2:
        return QStringLiteral("میانگین گروه");
    case 3:
        return QStringLiteral("CV آزمایشگاه");
    default:
        return QStringLiteral("TEa مجاز تست");
    }
}

// Goes through the rows in order. A fully blank row is skipped without a message, but it still
// uses up its screen number k. Any other row is checked in turn for refused text, missing values,
// a zero group mean, a non-positive CV or TEa, and a non-finite result. The first failing check
// adds that row's message and leaves the row out; a row that passes every check becomes an item.
BiasTeSigmaCalc BiasTeSigmaTabState::calc(const QList<RowTexts> &rows)
{
    BiasTeSigmaCalc c;
    for (int i = 0; i < int(rows.size()); ++i) {
        const RowTexts &t = rows[i];
        const int k = i + 1;
        const QString head = QStringLiteral("ردیف %1: ").arg(k);
        if (t.name.trimmed().isEmpty() && t.lab.trimmed().isEmpty() && t.group.trimmed().isEmpty()
            && t.cv.trimmed().isEmpty() && t.tea.trimmed().isEmpty())
            continue;
        const std::optional<double> lab = parseLabNumber(t.lab), group = parseLabNumber(t.group),
                                    cv = parseLabNumber(t.cv), tea = parseLabNumber(t.tea);
        // A value typed that the program does not take (not a number, or a number beyond what it
        // carries) is its own fault: said with the row, the field and the piece itself, the
        // field marked. Out of range, no row is shown or reported; not a number, the others are.
        const QString *texts[] = {&t.lab, &t.group, &t.cv, &t.tea};
        // The scan stops at the first refused field, so each row reports at most one refusal.
        // refused holds that field's number, from 1 to 4.
        int refused = 0;
        NumberStatus status = NumberStatus::Ok;
        for (int f = 0; f < 4 && refused == 0; ++f) {
            status = readLabNumber(*texts[f]).status;
            if (status == NumberStatus::OutOfRange || status == NumberStatus::NotANumber)
                refused = f + 1;
        }
        // The message goes into messages and refusals, and refusedFields gets the pair of the
        // 0-based row and the field number. Only the first refusal across all rows fills refusal,
        // refusedRow and refusedField, which refusedReason and refusedField then report.
        if (refused > 0) {
            const QString message = QStringLiteral("ردیف %1، %2: ").arg(k).arg(valueName(refused))
                                    + Numbers::refusalMessage(status, *texts[refused - 1]);
            c.messages << message;
            c.refusedFields << qMakePair(i, refused);
            c.refusals << message;
            if (status == NumberStatus::OutOfRange) {
                c.outOfRange = true;
                c.outOfRangeMessages << message;
            }
            if (c.refusal.isEmpty()) {
                c.refusal = message;
                c.refusedRow = i;
                c.refusedField = refused;
            }
            continue;
        }
        // Every empty number is named in one message, joined with a Persian comma, for example lab
        // and CV together.
        QStringList missing;
        if (!lab)
            missing << valueName(1);
        if (!group)
            missing << valueName(2);
        if (!cv)
            missing << valueName(3);
        if (!tea)
            missing << valueName(4);
        if (!missing.isEmpty()) {
            c.messages << head + missing.join(QStringLiteral("، ")) + QStringLiteral(" وارد نشده است.");
            continue;
        }
        // A group mean of zero would be a division by zero in the bias.
        if (*group == 0) {
            c.messages << head + QStringLiteral("میانگین گروه نمی‌تواند صفر باشد.");
            continue;
        }
        // These tests are written negated so that a NaN, for which every comparison is false, is
        // refused as well as zero and negative values.
        if (!(*cv > 0)) {
            c.messages << head + QStringLiteral("CV آزمایشگاه باید بزرگ‌تر از صفر باشد.");
            continue;
        }
        if (!(*tea > 0)) {
            c.messages << head + QStringLiteral("TEa مجاز تست باید بزرگ‌تر از صفر باشد.");
            continue;
        }
        BiasTeSigma r;
        // The distance from the peer group in percent of its size: a negative group mean gives
        // no negative bias. Divided before it is scaled, so that only a bias that is itself too
        // large overflows.
        r.bias = std::abs(*lab - *group) / std::abs(*group) * 100.0;
        r.te = r.bias + 2.0 * *cv;
        r.sigma = (*tea - r.bias) / *cv;
        // Results too large to hold mark the calculation out of range, the same as a refused
        // out-of-range text, but they set no refusal.
        if (!std::isfinite(r.bias) || !std::isfinite(r.te) || !std::isfinite(r.sigma)) {
            c.messages << head + QStringLiteral("مقادیر این ردیف خارج از محدوده‌ی محاسبه‌اند.");
            c.outOfRange = true;
            continue;
        }
        BiasTeSigmaItem item;
        // index counts accepted rows only, while the default name uses the screen number k. If row
        // 2 is left out, row 3 gets index 2 and the default name "تست 3".
        item.index = int(c.items.size()) + 1;
        item.name = t.name.trimmed().isEmpty() ? QStringLiteral("تست %1").arg(k) : t.name.trimmed();
        item.lab = *lab;
        item.group = *group;
        item.cv = *cv;
        item.tea = *tea;
        item.result = r;
        c.items << item;
    }
    return c;
}

// One decimal place. When asked, a left-to-right mark goes in front of a negative figure, so
// "-2.5" keeps its minus in front inside a right-to-left line.
QString BiasTeSigmaTabState::sigmaText(double sigma, bool markNegative)
{
    const QString text = Numbers::fixed(sigma, 1);
    return markNegative && text.startsWith(QLatin1Char('-')) ? QStringLiteral("\u200E") + text : text;
}

std::optional<ToolReport> BiasTeSigmaTabState::buildReport() const
{
    return reportFor(texts());
}

QString BiasTeSigmaTabState::refusedReason() const
{
    return calc().refusal;
}

// refusedRow is a 0-based position in m_rows and refusedField an index into all(). A row that is
// out of range, or a field index that value() cannot find, gives null.
QWidget *BiasTeSigmaTabState::refusedField() const
{
    const BiasTeSigmaCalc c = calc();
    if (c.refusedRow < 0 || c.refusedRow >= m_rows.size())
        return nullptr;
    return m_rows[c.refusedRow]->all().value(c.refusedField);
}

// There is no report while any text is refused or no row has been accepted. Rows left out only for
// missing or invalid values do not block it. a counts rows whose TE is within TEa, low counts rows
// whose sigma is below 3, and worst is the lowest sigma; the strict comparison keeps the earliest
// row on a tie.
std::optional<ToolReport> BiasTeSigmaTabState::reportFor(const QList<RowTexts> &rows)
{
    const BiasTeSigmaCalc c = calc(rows);
    if (!c.hasResults() || !c.refusal.isEmpty())
        return std::nullopt;
    const int n = int(c.items.size());
    int a = 0, low = 0;
    const BiasTeSigmaItem *worst = &c.items.front();
    for (const BiasTeSigmaItem &it : c.items) {
        if (it.result.te <= it.tea)
            ++a;
        if (it.result.sigma < 3)
            ++low;
        if (it.result.sigma < worst->result.sigma)
            worst = &it;
    }
    ToolReport report;
    report.title = reportTitle();
    report.headline = plainJoinedParts({QStringLiteral("%1 تست").arg(n), QStringLiteral("%1 قابل قبول").arg(a)});
    // accepted is true only when every test passes; the verdict then says either that all pass or
    // how many of the n fail.
    report.accepted = a == n;
    report.verdict = a == n ? QStringLiteral("خطای کل همه‌ی %1 تست در حد مجاز است (TE کمتر یا مساوی TEa)").arg(n)
                            : QStringLiteral("خطای کل %1 تست از %2 تست بیشتر از حد مجاز (TEa) است").arg(n - a).arg(n);
    report.results = {{QStringLiteral("تعداد تست"), QString::number(n)},
                      {QStringLiteral("خطای کل در حد مجاز"), QStringLiteral("%1 از %2").arg(a).arg(n)},
                      {QStringLiteral("تعداد تست با سیگمای کمتر از ۳"), QString::number(low)},
                      {QStringLiteral("کمترین سیگما"), worst->name + QStringLiteral(": ") + sigmaText(worst->result.sigma, true)}};
    ReportTable results;
    results.title = QStringLiteral("نتایج هر تست");
    // Has the same eight columns, in the same order, as the on-screen SigmaTable.
    results.columns = {QStringLiteral("#"),      QStringLiteral("نام تست"),          QStringLiteral("Bias (٪)"),
                       QStringLiteral("TE (٪)"), QStringLiteral("TEa (٪)"),          QStringLiteral("ارزیابی خطای کل"),
                       QStringLiteral("Sigma"),  QStringLiteral("سطح عملکرد")};
    ReportTable inputs;
    inputs.title = QStringLiteral("ورودی‌ها");
    inputs.columns = {QStringLiteral("#"), QStringLiteral("نام تست"), QStringLiteral("نتیجه آزمایشگاه"),
                      QStringLiteral("میانگین گروه"), QStringLiteral("CV آزمایشگاه (٪)"), QStringLiteral("TEa مجاز تست (٪)")};
    for (const BiasTeSigmaItem &it : c.items) {
        results.rows << QStringList{QString::number(it.index),
                                    it.name,
                                    Numbers::significant(it.result.bias, 2),
                                    Numbers::significant(it.result.te, 2),
                                    wholeForm(it.tea),
                                    it.result.te > it.tea ? QStringLiteral("بیش از حد مجاز") : QStringLiteral("قابل قبول"),
                                    sigmaText(it.result.sigma, true),
                                    sigmaTier::label(sigmaTier::forSigma(it.result.sigma))};
        inputs.rows << QStringList{QString::number(it.index), it.name, wholeForm(it.lab), wholeForm(it.group),
                                   wholeForm(it.cv), wholeForm(it.tea)};
    }
    report.tables = {results, inputs};
    // With indexX set and each bar's x equal to its item's index, each bar's number matches the
    // "#" column of the tables.
    report.chartTitle = QStringLiteral("نمودار سیگما (شماره‌ی هر میله همان شماره‌ی تست در جدول است)");
    report.indexX = true;
    // One legend entry for each tier, each showing its label and range.
    for (SigmaTier tier : sigmaTier::all())
        report.legend << PdfLegendItem{sigmaTier::pdfColor(tier), sigmaTier::label(tier) + QStringLiteral(" (")
                                                                     + sigmaTier::range(tier) + QStringLiteral(")")};
    QList<QPointF> bars;
    QList<QColor> barColors;
    for (const BiasTeSigmaItem &it : c.items) {
        bars << QPointF(it.index, it.result.sigma);
        // Each bar is coloured by its own tier, so the chart matches the tier column.
        barColors << sigmaTier::pdfColor(sigmaTier::forSigma(it.result.sigma));
    }
    report.series = {PdfSeries(bars, QColor(0x25, 0x63, 0xEB), true, true, false, 1.1, barColors, PdfMarker::dot, true)};
    // Reference lines are drawn at sigma 6 and sigma 3.
    report.refLines = {PdfRefLine(6, QColor(0x16, 0xA3, 0x4A), QStringLiteral("Sigma 6"), true, 0.8),
                       PdfRefLine(3, QColor(0xEF, 0x44, 0x44), QStringLiteral("Sigma 3"), true, 0.8)};
    // Printed as bullets under the notes section, after the tables.
    report.notes = {
        QStringLiteral("نتیجه آزمایشگاه: عددی که آزمایشگاه برای نمونه‌ی کنترل کیفی خارجی (EQA) گزارش کرده است."),
        QStringLiteral("میانگین گروه: میانگین نتایج آزمایشگاه‌های هم‌گروه (همان روش یا دستگاه) برای همان نمونه در گزارش کنترل "
                       "کیفی خارجی؛ مقدار هدف برای محاسبه‌ی اریبی است."),
        QStringLiteral("CV آزمایشگاه: ضریب تغییرات همین تست در کنترل کیفی داخلی آزمایشگاه؛ نشان‌دهنده‌ی دقت و تکرارپذیری روش است."),
        QStringLiteral("TEa مجاز تست: حداکثر خطای کل قابل قبول برای این تست، بر اساس منبع مورد قبول آزمایشگاه (مثلاً CLIA یا "
                       "دستورالعمل کشوری)."),
        QStringLiteral("Bias = 100 x |Lab - Group| / |Group|"),
        QStringLiteral("TE = Bias + 2 x CV"),
        QStringLiteral("Sigma = (TEa - Bias) / CV"),
        QStringLiteral("در فرمول‌ها Lab نتیجه آزمایشگاه و Group میانگین گروه است؛ اریبی، خطای کل، خطای مجاز و CV همه بر حسب درصد هستند."),
        QStringLiteral("ارزیابی خطای کل: اگر TE کمتر یا مساوی TEa باشد، عملکرد تست قابل قبول است."),
        QStringLiteral("سطح عملکرد بر اساس سیگما: ۶ و بالاتر عالی، ۵ تا ۶ خوب، ۴ تا ۵ متوسط، ۳ تا ۴ ضعیف و کمتر از ۳ غیرقابل قبول."),
    };
    return report;
}

// Blank rows are left out, so a tab holding only blank rows saves an empty rows array.
OrderedJson BiasTeSigmaTabState::payload() const
{
    OrderedJson rows = OrderedJson::array();
    for (const auto &r : m_rows) {
        if (!r->isEmpty())
            rows.push_back(r->toJson());
    }
    OrderedJson p = OrderedJson::object();
    p["rows"] = rows;
    return p;
}

// Always builds new InputRows and lets replaceRows hide and dispose all the old ones. Elements
// that are not objects are skipped. A malformed payload, or one with no rows, gives one blank row.
// inputsChanged is emitted once, after every row has been filled.
void BiasTeSigmaTabState::applyPayload(const OrderedJson &payload)
{
    QList<std::shared_ptr<InputRow>> rows;
    if (payload.is_object() && payload.contains("rows") && payload.at("rows").is_array()) {
        for (const OrderedJson &element : payload.at("rows")) {
            if (!element.is_object())
                continue;
            std::shared_ptr<InputRow> row = newRow();
            row->fill(element);
            rows << row;
        }
    }
    if (rows.isEmpty())
        rows << newRow();
    replaceRows(rows);
    emit inputsChanged();
}

// Replaces every row with a single fresh blank row.
void BiasTeSigmaTabState::clearInputs()
{
    replaceRows({newRow()});
    emit inputsChanged();
}

// ---- the screen -----------------------------------------------------------------------------------

namespace {

// The header is a checkable button that starts checked, with the body shown, and toggling it shows
// or hides the body. The title label passes mouse events through, so a click on the text still
// reaches the button.
QWidget *guideCard(QWidget *parent)
{
    auto *card = new AppCard(nullptr, 18, parent);
    card->setObjectName(QStringLiteral("guideCard"));
    auto *toggle = new QPushButton(card);
    toggle->setObjectName(QStringLiteral("guideToggle"));
    toggle->setProperty("variant", QStringLiteral("text"));
    toggle->setCheckable(true);
    toggle->setChecked(true);
    toggle->setCursor(Qt::PointingHandCursor);
    auto *headRow = new QHBoxLayout(toggle);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->addWidget(iconLabel(QStringLiteral("menu_book"), colors::primary, 22, toggle));
    QLabel *title = plainTextLabel(QStringLiteral("راهنما: هر ورودی یعنی چه و چطور محاسبه می‌شود؟"), TextStyle::titleSmall,
                                   toggle, true);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    headRow->addWidget(title, 1);
    auto *arrow = iconLabel(QStringLiteral("expand_more"), AppTheme::current().muted(), 22, toggle);
    keepIconTinted(arrow, QStringLiteral("expand_more"), 22, themeColor(&AppTheme::muted));
    headRow->addWidget(arrow);
    toggle->setMinimumHeight(36);
    card->body()->addWidget(toggle);

    auto *body = new QWidget(card);
    body->setObjectName(QStringLiteral("guideBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(10);
    const QList<std::pair<QString, QString>> terms = {
        {QStringLiteral("نتیجه آزمایشگاه"),
         QStringLiteral("عددی که آزمایشگاه شما برای نمونه‌ی کنترل کیفی خارجی (EQA) همین تست گزارش کرده است.")},
        {QStringLiteral("میانگین گروه"),
         QStringLiteral("میانگین نتایج آزمایشگاه‌های هم‌گروه شما (همان روش یا دستگاه) برای همان نمونه، که در گزارش کنترل "
                        "کیفی خارجی آمده است. این عدد «مقدار هدف» است و اریبی (Bias) نتیجه‌ی شما نسبت به آن سنجیده می‌شود.")},
        {QStringLiteral("CV آزمایشگاه (٪)"),
         QStringLiteral("ضریب تغییرات همین تست در آزمایشگاه خودتان، از داده‌های کنترل کیفی داخلی؛ نشان می‌دهد نتایج تکراری "
                        "شما چقدر پراکنده‌اند (دقت روش). این عدد را می‌توانید از کارت CV در صفحه‌ی همان تست در بخش "
                        "بیوشیمی بردارید.")},
        {QStringLiteral("TEa مجاز تست (٪)"),
         QStringLiteral("حداکثر خطای کلی که برای این تست قابل قبول است (Total Allowable Error)؛ از منبعی که آزمایشگاه شما "
                        "مبنا قرار داده است، مثلاً CLIA یا دستورالعمل کشوری.")},
    };
    for (const auto &[term, text] : terms) {
        auto *entry = new QWidget(body);
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(iconLabel(QStringLiteral("info"), colors::primary, 18, entry), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A leading right-to-left mark: a term that begins with a Latin word still reads from the right.
        texts->addWidget(plainTextLabel(rtlLine(term), TextStyle::labelLarge, entry));
        texts->addWidget(plainTextLabel(rtlLine(text), TextStyle::bodySmall, entry, true));
        row->addLayout(texts, 1);
        col->addWidget(entry);
    }
    col->addWidget(dividerLine(body));
    col->addWidget(plainTextLabel(QStringLiteral("فرمول‌ها (همه بر حسب درصد)"), TextStyle::titleSmall, body));
    const QList<std::pair<QString, QString>> formulas = {
        {QStringLiteral("Bias = 100 × |Lab − Group| ÷ |Group|"),
         QStringLiteral("فاصله‌ی نتیجه‌ی شما از میانگین گروه (خطای سیستماتیک)")},
        {QStringLiteral("TE = Bias + 2 × CV"), QStringLiteral("خطای کل نتیجه: خطای سیستماتیک به‌اضافه‌ی خطای تصادفی")},
        {QStringLiteral("Sigma = (TEa − Bias) ÷ CV"), QStringLiteral("فاصله‌ی عملکرد شما تا حد مجاز، بر حسب تعداد CV")},
    };
    for (const auto &[formula, text] : formulas) {
        auto *box = new RoundedPanel(withAlpha(colors::primary, 0.06), QColor(0, 0, 0, 0), 8, body);
        auto *boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(12, 8, 12, 8);
        // The formula label and its box are both forced left to right. AlignAbsolute makes "left"
        // mean the left edge even when the page is laid out right to left.
        QLabel *f = plainTextLabel(formula, TextStyle::labelLarge, box);
        f->setObjectName(QStringLiteral("formula"));
        f->setLayoutDirection(Qt::LeftToRight);
        f->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        boxRow->addWidget(f);
        box->setLayoutDirection(Qt::LeftToRight);
        col->addWidget(box);
        col->addWidget(plainTextLabel(text, TextStyle::bodySmall, body, true));
    }
    auto *chips = new QWidget(body);
    auto *chipFlow = new FlowLayout(chips, 8, 8);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    for (const QString &t : {QStringLiteral("Lab = نتیجه آزمایشگاه"), QStringLiteral("Group = میانگین گروه")}) {
        auto *chip = new Chip(t, QString(), chips);
        chip->setEnabled(false);
        chipFlow->addWidget(chip);
    }
    col->addWidget(chips);
    col->addWidget(dividerLine(body));
    col->addWidget(plainTextLabel(QStringLiteral("تفسیر نتیجه"), TextStyle::titleSmall, body));
    col->addWidget(plainTextLabel(QStringLiteral("ارزیابی خطای کل: اگر TE کمتر یا مساوی TEa باشد، عملکرد تست قابل قبول است. "
                                                 "سیگمای بالاتر یعنی روش مطمئن‌تر است و خطای کمتری از کنترل کیفی پنهان می‌ماند."),
                                  TextStyle::bodySmall, body, true));
    auto *tiers = new QWidget(body);
    auto *tierFlow = new FlowLayout(tiers, 8, 8);
    tierFlow->setContentsMargins(0, 0, 0, 0);
    // One chip per tier, tinted with that tier's colour and showing its label and sigma range.
    for (SigmaTier tier : sigmaTier::all()) {
        const QColor c = sigmaTier::color(tier);
        auto *chip = new RoundedPanel(withAlpha(c, 0.10), withAlpha(c, 0.45), 14, tiers);
        chip->setObjectName(QStringLiteral("tierChip"));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(10, 4, 10, 4);
        chipRow->setSpacing(6);
        auto *dot = new RoundedPanel(c, QColor(0, 0, 0, 0), 4, chip);
        dot->setFixedSize(8, 8);
        chipRow->addWidget(dot);
        chipRow->addWidget(plainTextLabel(sigmaTier::label(tier) + QStringLiteral(": سیگمای ") + sigmaTier::range(tier),
                                          TextStyle::labelMedium, chip));
        tierFlow->addWidget(chip);
    }
    col->addWidget(tiers);
    card->body()->addWidget(body);
    QObject::connect(toggle, &QPushButton::toggled, body, &QWidget::setVisible);
    return card;
}

QLabel *cellLabel(const QString &text, bool bold, QWidget *parent)
{
    // A number of the table reads left to right in the right-to-left row: "-70.0", not "70.0-".
    QLabel *l = plainTextLabel(ltrNumbers(text), TextStyle::bodySmall, parent);
    l->setObjectName(QStringLiteral("cell"));
    l->setAlignment(Qt::AlignCenter);
    if (bold)
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}

// A failing row gets the error colour and the cancel icon; a passing row gets the success colour
// and the check icon.
StatusBadge *evaluationBadge(bool over, QWidget *parent)
{
    return over ? new StatusBadge(QStringLiteral("بیش از حد مجاز"), colors::error, QStringLiteral("cancel"), parent)
                : new StatusBadge(QStringLiteral("قابل قبول"), colors::success, QStringLiteral("check_circle"), parent);
}

// Assigns only when the text differs, so unchanged cells are not laid out or repainted again on
// each keystroke.
void setText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// A kept number cell reads as a fresh one (see cellLabel).
void setCellText(QLabel *label, const QString &text)
{
    setText(label, ltrNumbers(text));
}

// Likewise, the style sheet is set only when the bold state changes.
void setBold(QLabel *label, bool bold)
{
    const QString sheet = bold ? QStringLiteral("font-weight: bold;") : QString();
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

// The eight-column table, at least 820 pixels wide and scrolled sideways when narrower. It is
// kept while the tab has results: handed new items it changes only the cells that changed, so
// that a keystroke in one row costs that row, not the whole table.
class SigmaTable : public QScrollArea {
public:
    // The vertical scroll bar is off because setItems fixes the height to fit every row; only
    // sideways scrolling remains. Column 0 is at least 40 pixels wide, and the other columns share
    // the width by their stretch values.
    explicit SigmaTable(QWidget *parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("sigmaTable"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_table = new QWidget;
        m_table->setMinimumWidth(820);
        m_grid = new QGridLayout(m_table);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(6);
        m_grid->setVerticalSpacing(6);
        m_grid->setColumnMinimumWidth(0, 40);
        const int stretch[] = {0, 16, 10, 10, 10, 18, 9, 16};
        for (int c = 0; c < 8; ++c)
            m_grid->setColumnStretch(c, stretch[c]);
        auto *header = new RoundedPanel(withAlpha(colors::primary, 0.08), QColor(0, 0, 0, 0), 6, m_table);
        // The header panel is added before the title labels that share its cells, so the labels,
        // created later, are stacked above it.
        m_grid->addWidget(header, 0, 0, 1, 8);
        const QStringList titles{QStringLiteral("#"),      QStringLiteral("نام تست"), QStringLiteral("Bias (٪)"),
                                 QStringLiteral("TE (٪)"), QStringLiteral("TEa (٪)"), QStringLiteral("ارزیابی خطای کل"),
                                 QStringLiteral("Sigma"),  QStringLiteral("سطح عملکرد")};
        for (int c = 0; c < 8; ++c) {
            QWidget *l = cellLabel(titles[c], true, m_table);
            l->setContentsMargins(0, 8, 0, 8);
            m_grid->addWidget(l, 0, c);
        }
        setWidget(m_table);
    }

    // Row i of the items goes to grid row i + 1, below the header. Existing rows are updated in
    // place, missing rows are added, and any extra rows are deleted.
    void setItems(const QList<BiasTeSigmaItem> &items)
    {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i < m_rows.size())
                update(m_rows[i], items[i]);
            else
                m_rows.append(add(int(i) + 1, items[i]));
        }
        // Rows no longer shown go at once: their place in the grid stays empty and takes no room.
        while (m_rows.size() > items.size()) {
            for (QWidget *w : m_rows.last().widgets())
                delete w;
            m_rows.removeLast();
        }
        // The scroll bar's height is added so that, when it appears, it does not cover the last
        // row. The ancestors are laid out again only when the height actually changes.
        const int height = m_table->sizeHint().height() + horizontalScrollBar()->sizeHint().height() + 2;
        if (minimumHeight() != height || maximumHeight() != height) {
            setFixedHeight(height);
            relayoutAncestors(this);
        }
    }

private:
    // over records which evaluation badge the row currently shows.
    struct Row {
        QLabel *index;
        ElidedLabel *name;  // a long name is cut with "…" and whole in its tooltip
        QLabel *bias, *te, *tea;
        StatusBadge *evaluation;
        QLabel *sigma;
        StatusBadge *tier;
        bool over = false;
        QList<QWidget *> widgets() const { return {index, name, bias, te, tea, evaluation, sigma, tier}; }
    };

    static QString teText(const BiasTeSigmaItem &it) { return Numbers::significant(it.result.te, 2); }

    Row add(int r, const BiasTeSigmaItem &it)
    {
        Row row;
        row.over = it.result.te > it.tea;
        const SigmaTier tier = sigmaTier::forSigma(it.result.sigma);
        row.index = cellLabel(QString::number(it.index), false, m_table);
        m_grid->addWidget(row.index, r, 0);
        // nameSpan keeps a typed name whole in its own reading direction.
        row.name = new ElidedLabel(nameSpan(it.name), m_table);
        setTextStyle(row.name, TextStyle::bodySmall);
        row.name->setAlignment(Qt::AlignCenter);
        // As wide as its column gives it, not as its name: the other columns keep their shares.
        row.name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_grid->addWidget(row.name, r, 1);
        row.bias = cellLabel(Numbers::significant(it.result.bias, 2), false, m_table);
        m_grid->addWidget(row.bias, r, 2);
        row.te = cellLabel(teText(it), row.over, m_table);
        m_grid->addWidget(row.te, r, 3);
        row.tea = cellLabel(wholeForm(it.tea), false, m_table);
        m_grid->addWidget(row.tea, r, 4);
        row.evaluation = evaluationBadge(row.over, m_table);
        m_grid->addWidget(row.evaluation, r, 5, Qt::AlignCenter);
        row.sigma = cellLabel(BiasTeSigmaTabState::sigmaText(it.result.sigma, false), true, m_table);
        m_grid->addWidget(row.sigma, r, 6);
        row.tier = new StatusBadge(sigmaTier::label(tier), sigmaTier::color(tier), QString(), m_table);
        m_grid->addWidget(row.tier, r, 7, Qt::AlignCenter);
        // A table already on screen shows what is added to it.
        if (m_table->isVisible()) {
            for (QWidget *w : row.widgets())
                w->show();
        }
        return row;
    }

    // Each cell is rewritten only when its text differs. The evaluation badge is rebuilt only when
    // the pass or fail state flips.
    void update(Row &row, const BiasTeSigmaItem &it)
    {
        const bool over = it.result.te > it.tea;
        const SigmaTier tier = sigmaTier::forSigma(it.result.sigma);
        setCellText(row.index, QString::number(it.index));
        if (row.name->fullText() != nameSpan(it.name))
            row.name->setFullText(nameSpan(it.name));
        setCellText(row.bias, Numbers::significant(it.result.bias, 2));
        setCellText(row.te, teText(it));
        setBold(row.te, over);
        setCellText(row.tea, wholeForm(it.tea));
        if (over != row.over) {
            // The badge has another icon: made again in its place.
            StatusBadge *badge = evaluationBadge(over, m_table);
            // The old badge's grid position is read before it is deleted, so the new badge takes
            // the same cell.
            const int r = m_grid->indexOf(row.evaluation);
            int at = 0, column = 0, rowSpan = 0, columnSpan = 0;
            m_grid->getItemPosition(r, &at, &column, &rowSpan, &columnSpan);
            delete row.evaluation;
            m_grid->addWidget(badge, at, column, Qt::AlignCenter);
            if (m_table->isVisible())
                badge->show();
            row.evaluation = badge;
            row.over = over;
        }
        setCellText(row.sigma, BiasTeSigmaTabState::sigmaText(it.result.sigma, false));
        // The tier badge's label and colour are compared and set separately.
        if (row.tier->label() != sigmaTier::label(tier))
            row.tier->setLabel(sigmaTier::label(tier));
        if (row.tier->color() != sigmaTier::color(tier))
            row.tier->setColor(sigmaTier::color(tier));
    }

    QWidget *m_table = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<Row> m_rows;
};

} // namespace

// The state is made first, because the add button and both signal connections use it. The signals
// are connected before the first layOutRows and refresh, which show the starting blank row.
BiasTeSigmaTab::BiasTeSigmaTab(QWidget *parent) : ToolTab(QStringLiteral("biasTeSigmaTab"), parent)
{
    m_state = new BiasTeSigmaTabState(this);
    AppCard *input = addInputCard(
        QStringLiteral("checklist"), BiasTeSigmaTabState::reportTitle(),
        QStringLiteral("برای هر تست یک ردیف پر کنید، به همین ترتیب: نتیجه‌ای که آزمایشگاه شما در کنترل کیفی خارجی گزارش "
                       "کرده، میانگین گروه شما در همان کنترل کیفی خارجی، درصد CV همین تست در آزمایشگاه شما و حداکثر خطای "
                       "کل مجاز (TEa) آن تست."),
        {}, nullptr);
    auto *rows = new QWidget(input);
    m_rowsBox = new QVBoxLayout(rows);
    m_rowsBox->setContentsMargins(0, 0, 0, 0);
    m_rowsBox->setSpacing(8);
    input->body()->addWidget(rows);
    auto *add = new QPushButton(tintedIcon(QStringLiteral("add"), colors::primary), QStringLiteral("افزودن تست"), input);
    add->setObjectName(QStringLiteral("addRow"));
    add->setProperty("variant", QStringLiteral("outlined"));
    connect(add, &QPushButton::clicked, m_state, &BiasTeSigmaTabState::addRow);
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    input->body()->addLayout(addRow);
    auto *messages = new QWidget(input);
    messages->setObjectName(QStringLiteral("messages"));
    m_messagesBox = new QVBoxLayout(messages);
    m_messagesBox->setContentsMargins(0, 0, 0, 0);
    m_messagesBox->setSpacing(4);
    input->body()->addWidget(messages);
    column()->addTop(guideCard(this));

    placeRecords(m_state->records());
    connect(m_state, &BiasTeSigmaTabState::rowsReplaced, this, &BiasTeSigmaTab::layOutRows);
    connect(m_state, &BiasTeSigmaTabState::inputsChanged, this, &BiasTeSigmaTab::refresh);
    layOutRows();
    refresh();
}

// takeAt removes only the layout items; the editor widgets themselves stay. The circles are
// numbered 1 upward in list order, and a row without an editor neither takes a number nor appears.
void BiasTeSigmaTab::layOutRows()
{
    while (QLayoutItem *item = m_rowsBox->takeAt(0))
        delete item;
    int k = 1;
    for (const auto &r : m_state->rows()) {
        if (!r->editor)
            continue;
        // Only a new editor is placed in the card: moving one that is already there would take
        // the keyboard focus from it.
        if (r->editor->parentWidget() != m_rowsBox->parentWidget())
            r->editor->setParent(m_rowsBox->parentWidget());
        m_rowsBox->addWidget(r->editor);
        r->editor->show();
        if (auto *circle = r->editor->findChild<QWidget *>(QStringLiteral("position"))) {
            // The cast relies on the child named "position" being the PositionCircle built in
            // buildEditor.
            static_cast<PositionCircle *>(circle)->setPosition(k);
        }
        ++k;
    }
}

// The marks start at field 1, because a name is never refused.
void BiasTeSigmaTab::refresh()
{
    const BiasTeSigmaCalc c = m_state->calc();
    // A field whose typed value is refused is marked; its message stands in the lines below.
    const QList<std::shared_ptr<InputRow>> &rows = m_state->rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QList<TextField *> fields = rows[i]->all();
        for (int f = 1; f < int(fields.size()); ++f)
            if (fields[f])
                fields[f]->setMarked(c.refusedFields.contains(qMakePair(i, f)));
    }
    // The lines under the rows are made again only when they change: most keystrokes leave them.
    if (c.messages != m_messages) {
        m_messages = c.messages;
        clearLayoutLater(m_messagesBox);
        for (const QString &m : c.messages) {
            // A value out of range holds back every row; one that is no number, its own row.
            const bool holdsAll = c.outOfRangeMessages.contains(m);
            const bool refuses = holdsAll || c.refusals.contains(m);
            QWidget *line = helpLine(refuses ? QStringLiteral("error_outline") : QStringLiteral("info"),
                                     refuses ? colors::error : colors::warning,
                                     m + (holdsAll ? QStringLiteral(" تا این مقدار اصلاح نشود، هیچ ردیفی در نتایج نمی\u200cآید.")
                                                   : QStringLiteral(" این ردیف در نتایج نمی\u200cآید.")),
                                     m_messagesBox->parentWidget());
            // The object name tells refusal lines apart from plain message lines.
            line->setObjectName(refuses ? QStringLiteral("refusal") : QStringLiteral("message"));
            m_messagesBox->addWidget(line);
        }
    }
    // When renewResults refuses or there are no items, the results card and the chart are dropped.
    // m_resultsCard is cleared so that the next results build a fresh card.
    if (!renewResults(c.outOfRange) || !c.hasResults()) {
        column()->dropResult(m_resultsCard);
        m_resultsCard = nullptr;
        dropChartCard();
        return;
    }
    const int n = int(c.items.size());
    const int a = int(std::count_if(c.items.cbegin(), c.items.cend(),
                                    [](const BiasTeSigmaItem &it) { return it.result.te <= it.tea; }));
    // The card is built once. m_badgesAt records the slot just after the title, so the badges are
    // always inserted above the table.
    if (!m_resultsCard) {
        AppCard *card = newResultsCard();
        card->body()->addWidget(cardTitle(QStringLiteral("table_rows"), QStringLiteral("نتایج"), card));
        m_badges = nullptr;
        // Counts of -1 match no real count, so the first pass always builds the badges.
        m_counts = {-1, -1};
        m_badgesAt = card->body()->count();
        m_table = new SigmaTable(card);
        card->body()->addWidget(m_table);
        card->body()->addWidget(smallText(QStringLiteral("مقادیر اریبی، خطای کل و خطای مجاز بر حسب درصد هستند. ارزیابی خطای "
                                                         "کل: TE کمتر یا مساوی TEa یعنی قابل قبول."),
                                          card));
        m_resultsCard = card;
        column()->addLastingResult(card);
    }
    // The badges are rebuilt only when the counts change. For n = 4 and a = 3 they read "4 تست",
    // "3 قابل قبول" and "1 بیش از حد مجاز"; when every test passes, the third badge is left out.
    if (m_counts != std::pair(n, a)) {
        m_counts = {n, a};
        auto *badges = new QWidget(m_resultsCard);
        badges->setObjectName(QStringLiteral("badges"));
        auto *flow = new FlowLayout(badges, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(new StatusBadge(QStringLiteral("%1 تست").arg(n), colors::info, QStringLiteral("list"), badges));
        flow->addWidget(new StatusBadge(QStringLiteral("%1 قابل قبول").arg(a), colors::success, QStringLiteral("check_circle"), badges));
        if (n - a > 0)
            flow->addWidget(new StatusBadge(QStringLiteral("%1 بیش از حد مجاز").arg(n - a), colors::error, QStringLiteral("cancel"), badges));
        if (m_badges) {
            // replaceWidget returns the layout item it took out, which is deleted here; the old
            // widget is then deleted on its own.
            delete m_resultsCard->body()->replaceWidget(m_badges, badges);
            delete m_badges;
        } else {
            m_resultsCard->body()->insertWidget(m_badgesAt, badges);
        }
        m_badges = badges;
        // A child added to a parent that is already on screen is not shown automatically, so it is
        // shown here.
        if (m_resultsCard->isVisible())
            badges->show();
    }
    // m_table is always made as a SigmaTable in this method, which is what the cast relies on.
    static_cast<SigmaTable *>(m_table.data())->setItems(c.items);
    QList<QString> names;
    QList<double> sigmas;
    for (const BiasTeSigmaItem &it : c.items) {
        names << it.name;
        sigmas << it.result.sigma;
    }
    // The first callback makes a chart from the names and sigmas through m_chart. The second gives
    // m_chart a fresh SigmaBarModel built from the same lists. showChartCard decides which of the
    // two runs.
    showChartCard(
        QStringLiteral("نمودار سیگما به تفکیک تست"), false, [&] { return sigmaBarChart(names, sigmas, m_chart); },
        [&] { m_chart->setModel(SigmaBarModel::build(names, sigmas)); });
}

} // namespace qc
