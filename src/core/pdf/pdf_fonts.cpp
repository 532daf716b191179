/*
 * Registers the two report font files with Qt and builds fonts from them. readAndRegister caches
 * each path's family name behind a mutex, so repeated or concurrent loads read and register a file
 * only once per run. load resolves both families; font then builds sized fonts that use only that
 * family.
 */
#include "core/pdf/pdf_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QStringList>

namespace qc {
namespace {

QString readAndRegister(const QString &path)
{
    // Both statics live for the whole run and are shared by every thread; the lock covers the
    // lookup, the read, the registration and the insert together.
    static QMutex mutex;
    static QHash<QString, QString> families;
    QMutexLocker lock(&mutex);
    if (const auto it = families.constFind(path); it != families.constEnd())
        return *it;

    QString shown = path;
    // Resource paths lose their leading ":/" in the error message; other paths are shown as given.
    if (shown.startsWith(QLatin1String(":/")))
        shown.remove(0, 2);
    const QString failed = QStringLiteral("فایل قلم گزارش خوانده نشد: ") + shown;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PdfError(failed);
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        throw PdfError(failed);
    // A negative id means Qt rejected the data; a file that registers but reports no family is
    // treated as unreadable too.
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty())
        throw PdfError(failed);
    families.insert(path, names.first());
    return names.first();
}

} // namespace

PdfFonts PdfFonts::load(const QString &regularPath, const QString &boldPath)
{
    PdfFonts fonts;
    fonts.m_regular = readAndRegister(regularPath);
    fonts.m_bold = readAndRegister(boldPath);
    return fonts;
}

QFont PdfFonts::font(double points, bool bold) const
{
    QFont f(bold ? m_bold : m_regular);
    f.setPointSizeF(points);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setKerning(true);
    return f;
}

} // namespace qc
