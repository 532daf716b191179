// The two report fonts, read from their asset files and registered with Qt once per run.
#pragma once

#include <QFont>
#include <QString>

#include <stdexcept>

namespace qc {

// An error while building a PDF document (a font that cannot be read, a writer failure).
class PdfError : public std::runtime_error {
public:
    explicit PdfError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class PdfFonts {
public:
    static constexpr const char *kRegularAsset = ":/fonts/OrvantaReport-Regular.ttf";
    static constexpr const char *kBoldAsset = ":/fonts/OrvantaReport-Bold.ttf";

    // Reads the regular file, then the bold one, and registers each the first time it is seen.
    // An unreadable file raises PdfError naming it; safe to call from any thread.
    static PdfFonts load(const QString &regularPath = QString::fromLatin1(kRegularAsset),
                         const QString &boldPath = QString::fromLatin1(kBoldAsset));

    // The report font at `points` (regular or bold), without fallback to other fonts, so that only
    // the two report fonts are embedded.
    QFont font(double points, bool bold = false) const;

    const QString &regularFamily() const { return m_regular; }

private:
    QString m_regular;
    QString m_bold;
};

} // namespace qc
