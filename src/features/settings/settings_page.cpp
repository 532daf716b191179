/*
 * Builds the settings page as a scroll area of cards: theme tiles, the laboratory name card, an
 * about card and the credit card. Each ThemeOption emits chosen(mode) on a click or key press, and
 * the page passes the mode to the theme controller. When the controller signals changed, showMode
 * sets each tile's selection from its own mode, which animates the highlight. LabNameCard reads
 * the stored name the first time it is shown, through a ReadFailurePanel. It saves through
 * saveLabName, with its button disabled and the field held while the write is pending.
 */
#include "features/settings/settings_page.h"

#include "core/widgets/failure_notice.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/read_failure_panel.h"
#include "core/database/installation.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/text_field.h"
#include "core/widgets/credit_footer.h"
#include "core/widgets/icons.h"
#include "core/widgets/section_header.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/widget_pieces.h"
#include "core/widgets/wrapping_label.h"
#include "features/settings/lab_name.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qc {

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so a label containing markup characters is shown literally rather than parsed as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, TextStyle::titleMedium);
    return label;
}

QLabel *smallText(const QString &text, QWidget *parent)
{
    auto *label = new WrappingLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, TextStyle::bodySmall);
    return label;
}

// Both size hints use this height and the vertical size policy is fixed, so tiles keep this height
// while their width stretches.
constexpr int kTileHeight = 96;

} // namespace

// ---- ThemeOption -------------------------------------------------------------

ThemeOption::ThemeOption(ThemeMode mode, QString label, QString icon, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_label(std::move(label)), m_icon(std::move(icon))
{
    setObjectName(QStringLiteral("ThemeOption"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_label);
    // The animation moves m_progress between 0 (plain) and 1 (selected), and repaints on every
    // step; paintEvent blends border width and colours from that value.
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(200);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
}

void ThemeOption::setSelected(bool selected)
{
    // A repeated state is ignored, so a running animation is not restarted.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_anim->stop();
    // Starting from the current progress lets a reversal halfway through continue smoothly instead
    // of jumping to an end.
    m_anim->setStartValue(m_progress);
    m_anim->setEndValue(selected ? 1.0 : 0.0);
    // A hidden tile jumps straight to the final value. For example, showMode runs in the page
    // constructor before anything is visible, so the current tile is fully selected when it first
    // appears.
    if (isVisible())
        m_anim->start();
    else
        m_progress = selected ? 1.0 : 0.0;
    update();
}

QSize ThemeOption::sizeHint() const { return QSize(140, kTileHeight); }
QSize ThemeOption::minimumSizeHint() const { return QSize(80, kTileHeight); }

void ThemeOption::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_progress;
    // The border grows from 1 to 2 px with progress. The box is inset by half the width so the
    // stroke stays inside the widget; at t = 1 each side is inset 1 px.
    const qreal borderWidth = 1.0 + t;
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath path;
    path.addRoundedRect(box, 14, 14);
    // Fill opacity rises from 0 to 0.10 as progress goes from 0 to 1.
    p.fillPath(path, withAlpha(colors::primary, 0.10 * t));
    p.setPen(QPen(mixColors(theme.divider(), colors::primary, t), borderWidth));
    p.drawPath(path);

    const QColor ink = mixColors(theme.icon(), colors::primary, t);
    // A 28 px icon, centred horizontally, 18 px below the top. The label line starts 8 px under it
    // and is 26 px tall, so 18 + 28 + 8 + 26 = 80 of the 96 px are used.
    const QRectF iconBox(box.center().x() - 14, box.top() + 18, 28, 28);
    paintIcon(p, m_icon, ink, iconBox);
    QFont font = AppTheme::font(TextStyle::labelLarge);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    // The label turns primary as soon as the tile is selected or the animation passes halfway,
    // without waiting for the animation to finish.
    p.setPen(m_selected || t > 0.5 ? colors::primary : theme.text());
    p.drawText(QRectF(box.left(), iconBox.bottom() + 8, box.width(), 26), Qt::AlignHCenter | Qt::AlignTop, m_label);
    // The dotted focus ring appears only when focus arrived by Tab or Backtab, not by a click.
    if (hasFocus() && m_keyboardFocus) {
        p.setPen(QPen(withAlpha(colors::primary, 0.5), 1, Qt::DotLine));
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 11, 11);
    }
}

void ThemeOption::focusInEvent(QFocusEvent *event)
{
    // Recomputed on every focus-in, so focusing by mouse clears the keyboard flag.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(event);
}

void ThemeOption::mouseReleaseEvent(QMouseEvent *event)
{
    // Emits only when the release lands inside the tile, so dragging off cancels the press. The
    // tile's selection is not changed here; it follows the controller through showMode.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT chosen(m_mode);
}

void ThemeOption::keyPressEvent(QKeyEvent *event)
{
    // Space, Return and Enter choose the tile; every other key goes to QWidget.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT chosen(m_mode);
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- LabNameCard -------------------------------------------------------------

LabNameCard::LabNameCard(QWidget *parent) : AppCard(nullptr, 18, parent)
{
    setObjectName(QStringLiteral("LabNameCard"));
    body()->setSpacing(8);
    body()->addWidget(heading(QStringLiteral("نام آزمایشگاه در گزارش‌ها"), this));
    body()->addWidget(smallText(QStringLiteral("این نام در سربرگ همه‌ی گزارش‌های چاپی (PDF) نوشته می‌شود."), this));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("labNameField"));
    m_field->setProperty("filled", true);
    setFieldHint(m_field, QStringLiteral("مثلاً: آزمایشگاه تشخیص طبی ..."));
    m_field->setAccessibleName(QStringLiteral("نام آزمایشگاه"));
    m_field->setToolTip(QStringLiteral("نام آزمایشگاه"));
    m_building = m_field->addAction(QIcon(), QLineEdit::LeadingPosition);
    keepIconTinted(m_building, m_field, QStringLiteral("apartment"), themeColor(&AppTheme::icon));
    m_field->setMinimumHeight(52);
    followTypedTextDirection(m_field);

    m_save = new QPushButton(QStringLiteral("ذخیره"), this);
    m_save->setObjectName(QStringLiteral("labNameSave"));
    m_save->setIcon(tintedIcon(QStringLiteral("save"), Qt::white));
    m_save->setFixedHeight(52);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(4);
    auto *label = smallText(QStringLiteral("نام آزمایشگاه"), this);
    // The buddy ties the small label to the field for mnemonic focus.
    label->setBuddy(m_field);
    fieldColumn->addWidget(label);
    fieldColumn->addWidget(m_field);
    row->addLayout(fieldColumn, 1);
    row->addWidget(m_save, 0, Qt::AlignBottom);
    body()->addSpacing(4);
    body()->addLayout(row);
    // The failure panel sits under the field row; loadInitial hands it to the first read.
    m_failure = new ReadFailurePanel(this);
    body()->addWidget(m_failure);

    // The button and Enter both go through startSave, so both get the same busy check and failure
    // handling.
    connect(m_save, &QPushButton::clicked, this, &LabNameCard::startSave);
    connect(m_field, &QLineEdit::returnPressed, this, &LabNameCard::startSave);
}

void LabNameCard::showEvent(QShowEvent *event)
{
    AppCard::showEvent(event);
    // Only the first show starts a read; later shows keep whatever the field holds.
    if (m_loaded)
        return;
    m_loaded = true;
    loadInitial();
}

void LabNameCard::loadInitial()
{
    // A name that could not be read is said so under the field, with a button to read again:
    // an empty field alone would read as a laboratory without a name.
    startReadThroughPanel(m_failure, QStringLiteral("labName"), labNameNotReadText(), [this] { return readName(); });
}

QCoro::Task<> LabNameCard::readName()
{
    // Guards the field after the await, because the card may be destroyed while the read runs.
    QPointer<LabNameCard> self(this);
    QCoro::Task<QString> loading = loadLabName(AppRegistry::current().database());
    // A failing loadLabName throws out of readName uncaught, to whoever started the read. The
    // default word counts as no name, so the field stays empty and shows its hint.
    const QString name = co_await std::move(loading);
    // What the user typed meanwhile is kept.
    if (self && !isDefaultLabName(name) && self->m_field->text().isEmpty())
        self->m_field->setText(name);
}

LabNameCard::~LabNameCard() = default;

void LabNameCard::setSaving(bool saving)
{
    // The button is disabled while saving. The `!m_hold` test keeps a second setSaving(true) from
    // replacing a hold that already exists, and saving=false drops the hold.
    m_saving = saving;
    m_save->setEnabled(!saving);
    // The name said to be stored is the one the field shows.
    if (!saving)
        m_hold.reset();
    else if (!m_hold)
        m_hold = std::make_unique<FieldHold>(m_field);
}

void LabNameCard::startSave()
{
    // The coroutine is started and not awaited. save() is called through self before any await,
    // while the card surely exists, and the QPointer lets the catch report against a card that may
    // be gone.
    [](QPointer<LabNameCard> self) -> QCoro::Task<> {
        try {
            QCoro::Task<> saving = self->save();
            co_await std::move(saving);
        } catch (...) {
            // save() tells its own failures; anything else still says so.
            showFailure(self, labNameNotSavedText());
        }
    }(QPointer<LabNameCard>(this));
}

QCoro::Task<> LabNameCard::save()
{
    // A second save while one is pending gets a busy notice instead of a second write.
    if (m_saving) {
        tellStoreBusy(this);
        co_return;
    }
    QPointer<LabNameCard> self(this);
    const QString name = m_field->text().trimmed();
    // Blank text is refused before any write, and the field keeps what was typed.
    if (name.isEmpty()) {
        SnackBar::show(this, QStringLiteral("نام آزمایشگاه را وارد کنید"));
        co_return;
    }
    // Set before the write and cleared on both the failure path and the success path.
    setSaving(true);
    try {
        QCoro::Task<> storing = saveLabName(AppRegistry::current().database(), name);
        co_await std::move(storing);
    } catch (...) {
        // The typed name stays in the field, for another try.
        if (self) {
            // Reached through self, since after the await the card may have been destroyed.
            self->setSaving(false);
            showFailure(self, labNameNotSavedText());
        }
        co_return;
    }
    // If the card was destroyed during the write, nothing more is touched; otherwise a success
    // note appears and saving ends.
    if (!self)
        co_return;
    SnackBar::show(this, QStringLiteral("نام آزمایشگاه ذخیره شد"), colors::success);
    setSaving(false);
}

// ---- InfoRow -----------------------------------------------------------------

InfoRow::InfoRow(const QString &label, const QString &value, QWidget *parent) : QWidget(parent)
{
    // The stretch between the two labels pushes the label to the layout's start and the value to
    // its end.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->addWidget(smallText(label, this), 0);
    row->addStretch(1);
    auto *v = new QLabel(value, this);
    v->setTextFormat(Qt::PlainText);
    setTextStyle(v, TextStyle::bodyMedium);
    row->addWidget(v, 0);
}

// ---- SettingsPage ------------------------------------------------------------

SettingsPage::SettingsPage(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("SettingsPage"));
    // Resizable, so the content widget is sized to the viewport and scrolls only when it needs
    // more room than the viewport gives.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("pageContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    column->addWidget(new SectionHeader(QStringLiteral("تنظیمات"), QStringLiteral("شخصی‌سازی ظاهر و اطلاعات برنامه"),
                                        QStringLiteral("settings"), {}, content));
    // buildAppearanceCard fills m_options, which showMode walks later.
    column->addWidget(buildAppearanceCard());
    m_nameCard = new LabNameCard(content);
    column->addWidget(m_nameCard);
    column->addWidget(buildAboutCard());
    column->addWidget(buildCreditCard());
    column->addStretch(1);
    setWidget(content);

    // Connected before the first showMode call, so the tiles match the mode both at construction
    // and after every later change.
    connect(&AppRegistry::current().theme(), &ThemeController::changed, this, &SettingsPage::showMode);
    showMode();
}

QWidget *SettingsPage::buildAppearanceCard()
{
    // Made without a parent; adding it to the column puts it under the content widget.
    auto *card = new AppCard(nullptr, 18);
    card->setObjectName(QStringLiteral("appearanceCard"));
    card->body()->setSpacing(12);
    card->body()->addWidget(heading(QStringLiteral("نمای برنامه"), card));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // Labels are UTF-8 literals and icon names are plain ASCII, which is why the loop uses
    // fromUtf8 and fromLatin1.
    const struct {
        ThemeMode mode;
        const char *label;
        const char *icon;
    } options[] = {
        {ThemeMode::light, "روشن", "light_mode"},
        {ThemeMode::dark, "تیره", "dark_mode"},
        {ThemeMode::system, "سیستم", "brightness_auto"},
    };
    for (const auto &o : options) {
        auto *tile = new ThemeOption(o.mode, QString::fromUtf8(o.label), QString::fromLatin1(o.icon), card);
        // The tile does not select itself: it asks the controller, and the selection comes back
        // through changed and showMode.
        connect(tile, &ThemeOption::chosen, this, [](ThemeMode mode) { AppRegistry::current().theme().setMode(mode); });
        tiles->addWidget(tile, 1);
        m_options.append(tile);
    }
    card->body()->addLayout(tiles);
    return card;
}

QWidget *SettingsPage::buildAboutCard()
{
    auto *card = new AppCard(nullptr, 18);
    card->setObjectName(QStringLiteral("aboutCard"));
    card->body()->setSpacing(4);
    card->body()->addWidget(heading(QStringLiteral("درباره برنامه"), card));
    card->body()->addSpacing(4);
    card->body()->addWidget(new InfoRow(QStringLiteral("نام برنامه"), QStringLiteral("Orvanta"), card));
    card->body()->addWidget(new InfoRow(QStringLiteral("نسخه"), QStringLiteral("1.6.0"), card));
    card->body()->addWidget(new InfoRow(QStringLiteral("فونت"), QStringLiteral("Vazirmatn (وزیرمتن)"), card));
    card->body()->addWidget(new InfoRow(QStringLiteral("پایگاه داده"), QStringLiteral("SQLite (محلی)"), card));
    card->body()->addSpacing(6);
    card->body()->addWidget(smallText(QStringLiteral("سیستم مدیریت کنترل کیفیت بر پایه چرخه عمر سرم کنترل، قوانین وستگارد "
                                                     "و تحلیل آماری Levey-Jennings."),
                                      card));
    return card;
}

QWidget *SettingsPage::buildCreditCard()
{
    // Kept in a member so creditCard() can return it.
    m_creditCard = new AppCard(nullptr, 18);
    m_creditCard->setObjectName(QStringLiteral("creditCard"));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new GradientIcon(QStringLiteral("code"), 20, 10, 12, m_creditCard), 0, Qt::AlignVCenter);
    row->addWidget(new CreditFooter(false, m_creditCard), 1, Qt::AlignVCenter);
    auto *open = new QLabel(m_creditCard);
    open->setObjectName(QStringLiteral("openElsewhere"));
    open->setPixmap(iconPixmap(QStringLiteral("open_in_new"), colors::primary, 20, devicePixelRatioF()));
    row->addWidget(open, 0, Qt::AlignVCenter);
    m_creditCard->body()->addLayout(row);
    // Without an address the card is a plain card: nothing to open, no sign that something would.
    open->setVisible(installation::hasDesignerSite());
    // The tap handler is set only when a designer site exists, matching the visibility of the open
    // icon.
    if (installation::hasDesignerSite())
        m_creditCard->setOnTap([] { openDesignerSite(); });
    return m_creditCard;
}

void SettingsPage::showMode()
{
    const ThemeMode mode = AppRegistry::current().theme().mode();
    // Each tile is set from a comparison with its own mode, so at most one tile is selected.
    for (ThemeOption *tile : m_options)
        tile->setSelected(tile->mode() == mode);
}

} // namespace qc
