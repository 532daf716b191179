/*
 * Keeps the laboratory name in the `lab_name` setting and mirrors it in one process-wide
 * LabNameNotifier. loadLabName reads and normalises the stored text; saveLabName writes the
 * trimmed text and then updates the holder. Widgets that watch changed() redraw from value().
 * Neither routine hands the holder blank text, because both turn it into the default word first.
 */
#include "features/settings/lab_name.h"

#include "core/database/app_database.h"

namespace qc {

namespace {
const QString kLabNameKey = QStringLiteral("lab_name");
}

QString defaultLabName()
{
    return QStringLiteral("آزمایشگاه");
}

bool isDefaultLabName(const std::optional<QString> &name)
{
    return !name || *name == defaultLabName();
}

LabNameNotifier::LabNameNotifier(QObject *parent) : QObject(parent) {}

void LabNameNotifier::setValue(std::optional<QString> value)
{
    // Optionals compare equal when both are none or both hold identical strings, so reloading the
    // same name emits nothing.
    if (value == m_value)
        return;
    m_value = std::move(value);
    Q_EMIT changed();
}

LabNameNotifier &labNameNotifier()
{
    // Function-local static: built on the first call and shared by every caller after that.
    static LabNameNotifier notifier;
    return notifier;
}

QCoro::Task<QString> loadLabName(AppDatabase &db)
{
    QCoro::Task<std::optional<QString>> reading = db.getSetting(kLabNameKey);
    const std::optional<QString> stored = co_await std::move(reading);
    // A missing setting and one made only of spaces both end as the default word, for example "  "
    // → "" → default.
    QString name = stored.value_or(QString()).trimmed();
    if (name.isEmpty())
        name = defaultLabName();
    labNameNotifier().setValue(name);
    co_return name;
}

QCoro::Task<> saveLabName(AppDatabase &db, QString name)
{
    const QString trimmed = name.trimmed();
    QCoro::Task<> writing = db.setSetting(kLabNameKey, trimmed);
    co_await std::move(writing);
    // The database keeps the empty trimmed string, but the holder gets the default word, which
    // matches what a later loadLabName returns.
    labNameNotifier().setValue(trimmed.isEmpty() ? defaultLabName() : trimmed);
}

QString labNameNotReadText()
{
    return QStringLiteral("نام آزمایشگاه خوانده نشد");
}

QString labNameNotSavedText()
{
    return QStringLiteral("نام آزمایشگاه ذخیره نشد");
}

} // namespace qc
