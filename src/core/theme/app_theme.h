// The program's visual language in a light and a dark variant: the colours, the text styles,
// the brand gradient, and the application palette and style sheet built from them.
//
// Screens style plain Qt widgets through properties that the style sheet knows:
//   setTextStyle(label, TextStyle::titleLarge);           // any QLabel
//   button->setProperty("variant", "outlined");           // QPushButton: (filled), outlined, text
//   lineEdit->setProperty("filled", true);                // done by TextField already
// Custom-painted pieces read AppTheme::current() when they paint.
#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QString>

class QWidget;

namespace qc {

enum class Brightness { light, dark };

enum class TextStyle {
    displayLarge,
    displayMedium,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
};

struct TextStyleSpec {
    qreal size; // logical pixels
    int weight; // 100..900
    bool muted; // muted colour instead of the text colour
};

// Colours that every screen shares, whatever the theme.
namespace colors {
inline const QColor primary{0x25, 0x63, 0xEB};   // #2563EB
inline const QColor secondary{0x0E, 0xA5, 0xE9}; // #0EA5E9
inline const QColor error{0xEF, 0x44, 0x44};     // #EF4444
inline const QColor success{0x22, 0xC5, 0x5E};   // #22C55E
inline const QColor warning{0xF5, 0x9E, 0x0B};   // #F59E0B
inline const QColor info{0x3B, 0x82, 0xF6};      // #3B82F6
inline const QColor blueGrey{0x60, 0x7D, 0x8B};  // #607D8B
} // namespace colors

class AppTheme {
public:
    static AppTheme light();
    static AppTheme dark();
    static AppTheme build(Brightness brightness);

    // The theme applied last (light before any).
    static const AppTheme &current();
    // Makes this theme the application's: font, palette, style sheet, current().
    static void apply(const AppTheme &theme);

    Brightness brightness() const { return m_brightness; }
    bool isDark() const { return m_brightness == Brightness::dark; }

    QColor primary() const { return colors::primary; }
    QColor secondary() const { return colors::secondary; }
    QColor error() const { return colors::error; }
    QColor background() const { return m_background; }
    QColor surface() const { return m_surface; }
    QColor text() const { return m_text; }
    QColor muted() const { return m_muted; }
    QColor divider() const { return m_divider; }
    QColor field() const { return m_field; }
    // Icons that carry no state colour of their own.
    QColor icon() const { return m_muted; }
    // The background of a snack bar in the default colour.
    QColor snackDefault() const;

    static QString fontFamily() { return QStringLiteral("Vazirmatn"); }
    static TextStyleSpec spec(TextStyle style);
    static QFont font(TextStyle style);
    QColor color(TextStyle style) const { return spec(style).muted ? m_muted : m_text; }

    // From #2563EB on the left to #0EA5E9 on the right, across the given box.
    static QLinearGradient brandGradient(const QRectF &box);

    QPalette palette() const;
    QString styleSheet() const;

private:
    explicit AppTheme(Brightness brightness);
    Brightness m_brightness;
    QColor m_background, m_surface, m_text, m_muted, m_divider, m_field;
};

// The property name the style sheet reads for label styles, and the names it knows.
QString textStyleName(TextStyle style);
// Gives the widget (usually a QLabel) the style: size, weight and colour follow the theme.
void setTextStyle(QWidget *widget, TextStyle style);

// colour with the given opacity (0..1)
QColor withAlpha(QColor color, qreal opacity);
// The colour t of the way from a to b (for animated colour changes).
QColor mixColors(const QColor &a, const QColor &b, qreal t);

} // namespace qc
