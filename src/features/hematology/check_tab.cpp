/*
 * Builds the scrollable hematology check form and records it through HematologyRepository. The
 * constructor lays out one card: sample id and parameter, the initial, repeat and final results,
 * the reason, the approver beside the reportable switch, and a save button. save() checks the
 * parameter and the three results, then passes the trimmed texts, the read results and the switch
 * state to saveCheck, with m_busy set for the whole store. On success every field and the switch
 * are reset; on failure the typed form stays for another try.
 */
#include "features/hematology/check_tab.h"

#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/numbers.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/number_field.h"
#include "core/widgets/app_card.h"
#include "core/widgets/field_reveal.h"
#include "core/widgets/icons.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_field.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/widget_pieces.h"
#include "features/hematology/hematology_repository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace qc {

namespace {

// Builds one labelled field with an object name for lookup; numeric fields run left to right and
// ask the input method for number-only input, since their text is read as a number.
TextField *makeField(const QString &label, const char *name, bool numeric, QWidget *parent)
{
    auto *f = new TextField(label, {}, parent);
    f->setObjectName(QLatin1String(name));
    if (numeric) {
        f->setLeftToRight(true);
        f->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    return f;
}

// Gives each widget equal stretch so they share the row's width evenly, and top alignment so they
// stay level when their heights differ.
QHBoxLayout *rowOf(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    for (QWidget *w : widgets)
        row->addWidget(w, 1, Qt::AlignTop);
    return row;
}

} // namespace

QString CheckTab::notANumberText()
{
    return QStringLiteral("عدد نیست؛ با ارقام لاتین و نقطه\u200cی اعشار بنویسید، مثلاً 12.5");
}

CheckTab::CheckTab(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("CheckTab"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("pageContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 24);

    auto *card = new AppCard(nullptr, 18, content);
    card->setObjectName(QStringLiteral("checkCard"));
    card->body()->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("بازبینی نتایج مشکوک (Check Test)"), card);
    title->setTextFormat(Qt::PlainText);
    setTextStyle(title, TextStyle::titleMedium);
    card->body()->addWidget(title);

    m_sampleId = makeField(QStringLiteral("شناسه نمونه"), "sampleId", false, card);
    m_parameter = makeField(QStringLiteral("پارامتر *"), "parameter", false, card);
    card->body()->addLayout(rowOf({m_sampleId, m_parameter}));
    m_initial = makeField(QStringLiteral("نتیجه اولیه"), "initialResult", true, card);
    m_repeat = makeField(QStringLiteral("نتیجه تکرار"), "repeatResult", true, card);
    m_final = makeField(QStringLiteral("نتیجه نهایی"), "finalResult", true, card);
    card->body()->addLayout(rowOf({m_initial, m_repeat, m_final}));
    m_reason = makeField(QStringLiteral("دلیل بازبینی (flag/بحرانی/دلتاچک)"), "reason", false, card);
    card->body()->addWidget(m_reason);

    m_approver = makeField(QStringLiteral("تأییدکننده"), "approver", false, card);
    // The switch and its label share one box so the pair fills a single slot of the approver row.
    auto *switchBox = new QWidget(card);
    auto *switchRow = new QHBoxLayout(switchBox);
    switchRow->setContentsMargins(0, 20, 0, 0);
    switchRow->setSpacing(10);
    m_reportable = new ToggleSwitch(switchBox);
    m_reportable->setObjectName(QStringLiteral("reportable"));
    m_reportable->setAccessibleName(QStringLiteral("قابل گزارش به بیمار"));
    auto *switchLabel = new QLabel(QStringLiteral("قابل گزارش به بیمار"), switchBox);
    switchLabel->setTextFormat(Qt::PlainText);
    setTextStyle(switchLabel, TextStyle::bodyMedium);
    switchRow->addWidget(m_reportable);
    switchRow->addWidget(switchLabel);
    switchRow->addStretch(1);
    card->body()->addLayout(rowOf({m_approver, switchBox}));

    m_save = new QPushButton(QStringLiteral("ثبت بازبینی"), card);
    m_save->setObjectName(QStringLiteral("saveCheckButton"));
    m_save->setIcon(tintedIcon(QStringLiteral("save"), Qt::white));
    // The task from save() is started and left to run; a second click while it runs reaches the
    // busy check at the top of save().
    connect(m_save, &QPushButton::clicked, this, [this] { startDetached(save()); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    card->body()->addLayout(buttons);

    column->addWidget(card);
    column->addStretch(1);
    setWidget(content);
}

QCoro::Task<> CheckTab::save()
{
    // A save already in flight makes this press only report that the store is busy; both ends of
    // the store clear m_busy while the tab still exists.
    if (m_busy) {
        tellStoreBusy(this);
        co_return;
    }
    const QString parameter = m_parameter->text().trimmed();
    // The parameter's error is set or cleared before the results are read, so a missing parameter
    // and unreadable results are all marked in one press.
    m_parameter->setError(parameter.isEmpty() ? parameterMissingText() : QString());
    TextField *const results[] = {m_initial, m_repeat, m_final};
    std::optional<double> values[3];
    bool readable = true;
    // All three results are checked with no early exit, so each unreadable one gets its own error;
    // values[i] stays empty for an empty field and goes to the store as no value.
    for (int i = 0; i < 3; ++i) {
        // An empty text is no value; any other text must be one number the program carries.
        const NumberInput r = checkNumberField(results[i], true, notANumberText());
        if (r.ok())
            values[i] = r.value;
        readable = readable && (r.ok() || r.status == NumberStatus::Empty);
    }
    // A missing parameter wins over unreadable results: only the parameter field is revealed.
    if (parameter.isEmpty()) {
        SnackBar::show(this, parameterMissingText());
        revealRefusedField(m_parameter);
        co_return;
    }
    if (!readable) {
        // Reveals the first of the initial, repeat and final fields, in that order, whose error
        // text is set.
        for (TextField *f : results) {
            if (!f->error().isEmpty()) {
                revealRefusedField(f);
                break;
            }
        }
        co_return;
    }

    // The tab may be destroyed while the store is awaited; self then becomes null and the code
    // after the await reaches the tab only through self.
    QPointer<CheckTab> self(this);
    m_busy = true;
    // The form is emptied once stored: nothing typed meanwhile may go with it.
    auto held = std::make_unique<FieldHold>(this);
    try {
        HematologyRepository &repository = AppRegistry::current().get<HematologyRepository>();
        // Every argument is read from the widgets before the first suspension, so the stored
        // values are those checked above.
        QCoro::Task<> saving = repository.saveCheck(m_sampleId->text().trimmed(), parameter, values[0], values[1],
                                                    values[2], m_reason->text().trimmed(),
                                                    m_approver->text().trimmed(), m_reportable->isChecked());
        co_await std::move(saving);
        if (!self)
            co_return;
        held.reset();
        self->m_busy = false;
        SnackBar::show(self, QStringLiteral("بازبینی ثبت شد"), colors::success);
        for (TextField *f : {self->m_sampleId, self->m_parameter, self->m_initial, self->m_repeat, self->m_final,
                             self->m_reason, self->m_approver})
            f->setText(QString());
        self->m_reportable->setChecked(false);
    } catch (...) {
        // The form keeps what was typed, for another try.
        held.reset();
        if (self) {
            self->m_busy = false;
            showFailure(self, QStringLiteral("بازبینی ثبت نشد"));
        }
    }
}

} // namespace qc
