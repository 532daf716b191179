/*
 * Holds the application's look. An AppTheme carries six colours picked by brightness, and
 * palette() and styleSheet() derive Qt's palette and a full style sheet from them plus the shared
 * primary, secondary and error colours. apply() stores a theme as the one current() returns (the
 * light theme until then) and installs font, palette and style sheet on the application. Text
 * styles are sized in logical pixels and converted to points by 0.75 wherever a font or rule is
 * made, and setTextStyle tags a widget so the matching QLabel rule applies.
 */
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include <array>

namespace qc {

namespace {

QString css(const QColor &c)
{
    // Opaque colours print as #rrggbb. Any other alpha goes out as rgba() with the alpha as an
    // integer from 0 to 255, the form taken by the translucent fills made through withAlpha.
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Style sheets take fractional sizes in points only; one logical pixel is 0.75 pt.
QString fontCss(const TextStyleSpec &s)
{
    // For example, bodyMedium at 14 px and weight 400 gives "font-size: 10.5pt; font-weight:
    // 400;".
    return QStringLiteral("font-size: %1pt; font-weight: %2;").arg(s.size * 0.75).arg(s.weight);
}

// These are the styles for which styleSheet writes a QLabel[textStyle] rule; a style left out of
// this list gets no rule.
constexpr std::array<TextStyle, 12> kAllStyles = {
    TextStyle::displayLarge, TextStyle::displayMedium, TextStyle::headlineMedium, TextStyle::headlineSmall,
    TextStyle::titleLarge,   TextStyle::titleMedium,   TextStyle::titleSmall,     TextStyle::bodyLarge,
    TextStyle::bodyMedium,   TextStyle::bodySmall,     TextStyle::labelLarge,     TextStyle::labelMedium,
};

AppTheme &currentTheme()
{
    // Made on first use as the light theme, and overwritten by apply.
    static AppTheme theme = AppTheme::light();
    return theme;
}

} // namespace

AppTheme::AppTheme(Brightness brightness) : m_brightness(brightness)
{
    // Only these six colours depend on brightness, and every value other than dark gets the light
    // set.
    if (brightness == Brightness::dark) {
        m_background = QColor(0x0B, 0x12, 0x20);
        m_surface = QColor(0x13, 0x1C, 0x2E);
        m_text = QColor(0xF1, 0xF5, 0xF9);
        m_muted = QColor(0x94, 0xA3, 0xB8);
        m_divider = QColor(0x27, 0x33, 0x49);
        m_field = QColor(0x1B, 0x27, 0x40);
    } else {
        m_background = QColor(0xF6, 0xF8, 0xFB);
        m_surface = QColor(0xFF, 0xFF, 0xFF);
        m_text = QColor(0x0F, 0x17, 0x2A);
        m_muted = QColor(0x64, 0x74, 0x8B);
        m_divider = QColor(0xE2, 0xE8, 0xF0);
        m_field = QColor(0xEE, 0xF2, 0xF7);
    }
}

AppTheme AppTheme::build(Brightness brightness) { return AppTheme(brightness); }
AppTheme AppTheme::light() { return build(Brightness::light); }
AppTheme AppTheme::dark() { return build(Brightness::dark); }

const AppTheme &AppTheme::current() { return currentTheme(); }

QColor AppTheme::snackDefault() const
{
    return isDark() ? QColor(0xE2, 0xE8, 0xF0) : QColor(0x1E, 0x29, 0x3B);
}

TextStyleSpec AppTheme::spec(TextStyle style)
{
    // Sizes are logical pixels and weights are numeric. The flag picks the muted colour in the
    // QLabel rule, and the return after the switch covers values outside the listed enumerators.
    switch (style) {
    case TextStyle::displayLarge: return {34, 800, false};
    case TextStyle::displayMedium: return {28, 700, false};
    case TextStyle::headlineMedium: return {24, 700, false};
    case TextStyle::headlineSmall: return {20, 700, false};
    case TextStyle::titleLarge: return {18, 700, false};
    case TextStyle::titleMedium: return {16, 600, false};
    case TextStyle::titleSmall: return {14, 600, true};
    case TextStyle::bodyLarge: return {15, 400, false};
    case TextStyle::bodyMedium: return {14, 400, false};
    case TextStyle::bodySmall: return {12.5, 400, true};
    case TextStyle::labelLarge: return {14, 600, false};
    case TextStyle::labelMedium: return {12.5, 500, true};
    }
    return {14, 400, false};
}

QFont AppTheme::font(TextStyle style)
{
    const TextStyleSpec s = spec(style);
    QFont f(fontFamily());
    // This uses the same 0.75 conversion as fontCss, so a widget given this font matches a label
    // styled through the sheet: titleLarge at 18 becomes 13.5 pt.
    f.setPointSizeF(s.size * 0.75);
    f.setWeight(QFont::Weight(s.weight));
    return f;
}

QLinearGradient AppTheme::brandGradient(const QRectF &box)
{
    // The gradient runs horizontally from the box's left edge to its right, primary to secondary,
    // with no vertical change.
    QLinearGradient g(box.topLeft(), box.topRight());
    g.setColorAt(0, colors::primary);
    g.setColorAt(1, colors::secondary);
    return g;
}

QPalette AppTheme::palette() const
{
    QPalette p;
    p.setColor(QPalette::Window, m_background);
    p.setColor(QPalette::WindowText, m_text);
    p.setColor(QPalette::Base, m_surface);
    p.setColor(QPalette::AlternateBase, m_field);
    p.setColor(QPalette::Text, m_text);
    p.setColor(QPalette::Button, m_surface);
    p.setColor(QPalette::ButtonText, m_text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, colors::primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, colors::primary);
    p.setColor(QPalette::LinkVisited, colors::primary);
    p.setColor(QPalette::PlaceholderText, m_muted);
    p.setColor(QPalette::ToolTipBase, m_surface);
    p.setColor(QPalette::ToolTipText, m_text);
    // Dark themes use the field colour lightened by 30 per cent for the Light role; light themes
    // use white.
    p.setColor(QPalette::Light, isDark() ? m_field.lighter(130) : Qt::white);
    p.setColor(QPalette::Midlight, m_divider);
    p.setColor(QPalette::Mid, m_divider);
    p.setColor(QPalette::Dark, isDark() ? m_background : m_muted);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 90));
    // Disabled text in all three text roles is shown in the muted colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, m_muted);
    return p;
}

QString AppTheme::styleSheet() const
{
    const QString text = css(m_text), muted = css(m_muted), divider = css(m_divider), field = css(m_field),
                  surface = css(m_surface), bg = css(m_background), primary = css(colors::primary);
    const QString primaryHover = css(colors::primary.lighter(112));
    const QString primaryPressed = css(colors::primary.darker(115));
    const QString primarySoft = css(withAlpha(colors::primary, 0.10));
    const QString disabledFill = css(withAlpha(m_muted, 0.30));

    QString s;
    // Rules are appended in order, so where two selectors of equal specificity match, the later
    // rule wins.
    s += QStringLiteral("* { font-family: \"%1\"; }\n").arg(fontFamily());
    s += QStringLiteral("QWidget { color: %1; %2 }\n").arg(text, fontCss(spec(TextStyle::bodyMedium)));
    s += QStringLiteral("QDialog, QMessageBox { background: %1; }\n").arg(surface);
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 4px 8px; }\n")
             .arg(surface, text, divider);
    // Each style becomes a selector on the textStyle property, the same name that setTextStyle
    // writes. The spec's flag chooses between the muted colour and the text colour.
    for (TextStyle style : kAllStyles) {
        const TextStyleSpec sp = spec(style);
        s += QStringLiteral("QLabel[textStyle=\"%1\"] { %2 color: %3; }\n")
                 .arg(textStyleName(style), fontCss(sp), sp.muted ? muted : text);
    }
    s += QStringLiteral("QLabel[role=\"error\"] { color: %1; %2 }\n")
             .arg(css(colors::error), fontCss(spec(TextStyle::bodySmall)));

    // Text fields: filled, rounded, primary border while focused.
    s += QStringLiteral(
             "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
             " background: %1; border: 1px solid %2; border-radius: 12px; padding: 13px; color: %3;"
             " selection-background-color: %4; selection-color: white; }\n"
             "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,"
             " QComboBox:focus { border: 2px solid %4; padding: 12px; }\n"
             "QLineEdit[invalid=\"true\"] { border: 1px solid %5; }\n"
             "QLineEdit:read-only { color: %3; }\n"
             "QLineEdit:disabled, QComboBox:disabled { color: %6; }\n"
             "QComboBox { combobox-popup: 0; }\n"
             "QComboBox::drop-down { border: none; width: 32px; }\n"
             "QComboBox::down-arrow { image: url(%9); width: 18px; height: 18px; }\n"
             "QComboBox QAbstractItemView { background: %7; border: 1px solid %2; selection-background-color: %8;"
             " selection-color: %3; }\n"
             "QComboBox QAbstractItemView::item { min-height: 34px; padding: 0 8px; }\n")
             .arg(field, divider, text, primary, css(colors::error), muted, surface, primarySoft,
                 isDark() ? QStringLiteral(":/theme/arrow-down-dark.svg") : QStringLiteral(":/theme/arrow-down-light.svg"));

    // Buttons: filled (default), outlined, text; icon buttons are QToolButtons.
    s += QStringLiteral(
             "QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
             " padding: 16px 22px; font-size: 11.25pt; font-weight: 600; }\n"
             "QPushButton:hover { background: %2; }\n"
             "QPushButton:pressed { background: %3; }\n"
             "QPushButton:disabled { background: %4; color: %5; }\n"
             "QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px solid %1;"
             " padding: 13px 19px; }\n"
             "QPushButton[variant=\"outlined\"]:hover { background: %6; }\n"
             "QPushButton[variant=\"outlined\"]:disabled { color: %5; border-color: %4; }\n"
             "QPushButton[variant=\"text\"] { background: transparent; color: %1; padding: 8px 12px; }\n"
             "QPushButton[variant=\"text\"]:hover { background: %6; }\n"
             "QPushButton[variant=\"text\"]:disabled { color: %5; }\n")
             .arg(primary, primaryHover, primaryPressed, disabledFill, muted, primarySoft);
    // Hover and press fills are the text colour at 8 and 14 per cent opacity, so they darken a
    // light theme and lighten a dark one without separate colours.
    s += QStringLiteral(
             "QToolButton { background: transparent; border: none; border-radius: 20px; padding: 8px; }\n"
             "QToolButton:hover { background: %1; }\n"
             "QToolButton:pressed { background: %2; }\n")
             .arg(css(withAlpha(m_text, 0.08)), css(withAlpha(m_text, 0.14)));

    s += QStringLiteral("QCheckBox, QRadioButton { spacing: 8px; }\n");
    s += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#scrollContent { background: transparent;"
                        " border: none; }\n");
    // The zero-sized add-line and sub-line hide the arrow buttons, and the handle is the muted
    // colour at 45 per cent.
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
                        "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 30px; }\n"
                        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
                        "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 30px; }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(css(withAlpha(m_muted, 0.45)));
    // Frames whose divider property is true are drawn as a solid bar in the divider colour.
    s += QStringLiteral("QFrame[divider=\"true\"] { background: %1; border: none; }\n").arg(divider);
    s += QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 8px; padding: 4px; }\n"
                        "QMenu::item { padding: 8px 16px; border-radius: 6px; }\n"
                        "QMenu::item:selected { background: %3; }\n")
             .arg(surface, divider, primarySoft);
    s += QStringLiteral("QTabWidget::pane { border: none; }\n"
                        "QTabBar::tab { background: transparent; color: %1; padding: 10px 16px;"
                        " border-bottom: 2px solid transparent; }\n"
                        "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; font-weight: 600; }\n")
             .arg(muted, primary);
    // Item views share the text fields' 12 px radius; header sections take the field fill with
    // muted text.
    s += QStringLiteral("QTableView, QTreeView, QListView { background: %1; border: 1px solid %2;"
                        " border-radius: 12px; gridline-color: %2; }\n"
                        "QHeaderView::section { background: %3; color: %4; border: none; padding: 8px; }\n")
             .arg(surface, divider, field, muted);
    // Dialogs are sheets inside the main window (see core/widgets/sheet.h).
    s += QStringLiteral("QDialog[sheet=\"true\"] { background: %1; border: 1px solid %2; border-radius: 20px; }\n")
             .arg(surface, divider);
    // Check boxes drawn in the theme: a rounded box in the muted colour, filled with the primary
    // colour and a white tick when ticked.
    s += QStringLiteral("QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid %1; border-radius: 5px;"
                        " background: %2; }\n"
                        "QCheckBox::indicator:hover { border-color: %3; }\n"
                        "QCheckBox::indicator:checked { background: %3; border-color: %3; image: url(:/theme/check.svg); }\n"
                        "QCheckBox::indicator:disabled { border-color: %4; }\n")
             .arg(muted, surface, primary, divider);
    // The background colour reaches only a widget whose object name is windowBackground.
    s += QStringLiteral("QWidget#windowBackground { background: %1; }\n").arg(bg);
    return s;
}

void AppTheme::apply(const AppTheme &theme)
{
    // The stored theme is replaced first, so current() already returns it when the palette and
    // style sheet are installed.
    currentTheme() = theme;
    // The application font is bodyMedium in points, 14 x 0.75 = 10.5 pt, the same size the QWidget
    // rule in the sheet sets.
    QFont base(fontFamily());
    base.setPointSizeF(spec(TextStyle::bodyMedium).size * 0.75);
    QApplication::setFont(base);
    QApplication::setPalette(theme.palette());
    // The cast yields null when the instance is a plain QCoreApplication or none exists, and the
    // style sheet is then skipped.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(theme.styleSheet());
}

QString textStyleName(TextStyle style)
{
    // These names are the property values the QLabel[textStyle] selectors compare against; any
    // value outside the listed enumerators falls back to bodyMedium.
    switch (style) {
    case TextStyle::displayLarge: return QStringLiteral("displayLarge");
    case TextStyle::displayMedium: return QStringLiteral("displayMedium");
    case TextStyle::headlineMedium: return QStringLiteral("headlineMedium");
    case TextStyle::headlineSmall: return QStringLiteral("headlineSmall");
    case TextStyle::titleLarge: return QStringLiteral("titleLarge");
    case TextStyle::titleMedium: return QStringLiteral("titleMedium");
    case TextStyle::titleSmall: return QStringLiteral("titleSmall");
    case TextStyle::bodyLarge: return QStringLiteral("bodyLarge");
    case TextStyle::bodyMedium: return QStringLiteral("bodyMedium");
    case TextStyle::bodySmall: return QStringLiteral("bodySmall");
    case TextStyle::labelLarge: return QStringLiteral("labelLarge");
    case TextStyle::labelMedium: return QStringLiteral("labelMedium");
    }
    return QStringLiteral("bodyMedium");
}

void setTextStyle(QWidget *widget, TextStyle style)
{
    widget->setProperty("textStyle", textStyleName(style));
    // Style sheets read dynamic properties when a widget is polished, so unpolish followed by
    // polish makes a changed textStyle take effect at once.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QColor withAlpha(QColor color, qreal opacity)
{
    // Scales the existing alpha instead of setting it: a colour at 0.5 alpha with opacity 0.3 ends
    // at 0.15.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor mixColors(const QColor &a, const QColor &b, qreal t)
{
    // Straight per-channel interpolation, alpha included: t = 0 gives a, t = 1 gives b, and t =
    // 0.5 gives the midpoint.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace qc
