/*
 * Turns a stored CBC summary into advice, an analysis text and a list of actions, chosen by the
 * worksheet type. forType sends the replicate and duplicate types to their own builders and every
 * other type to tBrittin. Each builder names parameters through failing(), which walks the
 * summary's object entries in their stored order and keeps those a test accepts, then fills the
 * {names} placeholder of a fixed text with the names joined by a comma. A summary that is not an
 * object or has no entries gives the no-data text with no actions.
 */
#include "features/hematology/hema_recommendations.h"

#include "features/hematology/hema_test_types.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace qc {

using nlohmann::ordered_json;

namespace {

// Replicate parameters with at least 2 but fewer than this many values get the short-data note
// and, when nothing fails, an extra action; withMin writes it into {min}.
const int kMinValues = 20;

QString emptyText()
{
    return QStringLiteral("داده\u200cای برای تحلیل ثبت نشده است.");
}

QString joinNames(const QStringList &names)
{
    return names.join(QStringLiteral("، "));
}

// Only the boolean false fails: a missing, null, numeric or text "pass" does not.
bool fails(const ordered_json &entry)
{
    const auto pass = entry.find("pass");
    return pass != entry.end() && pass->is_boolean() && !pass->get<bool>();
}

// "n" truncated toward zero when it is a number, else 0.
double count(const ordered_json &entry)
{
    const auto n = entry.find("n");
    if (n == entry.end() || !n->is_number())
        return 0;
    // Example: an n of 2.9 counts as 2, and a text "20" counts as 0.
    return std::trunc(n->get<double>());
}

bool isEmpty(const ordered_json &summary)
{
    return !summary.is_object() || summary.empty();
}

QString withNames(QString text, const QStringList &names)
{
    // QString::replace changes every {names}, so a text may name the list more than once.
    return text.replace(QStringLiteral("{names}"), joinNames(names));
}


// Begins with a blank: it follows the analysis sentence directly.
QString leftOutNote(const QStringList &leftOut)
{
    return withNames(QStringLiteral(" پارامتر(های) {names} ارزیابی نشد، چون مقادیر کافی یا خوانا ندارد."), leftOut);
}

QString withMin(QString text)
{
    return text.replace(QStringLiteral("{min}"), QString::number(kMinValues));
}

} // namespace

HemaAdvice HemaRecommendations::forType(const QString &testType, const ordered_json &summary, const QStringList &leftOut)
{
    if (testType == hemaTestType::replicate)
        return replicate(summary);
    if (testType == hemaTestType::duplicate)
        return duplicate(summary, leftOut);
    // Any type that is neither replicate nor duplicate, an unknown one included, is read as
    // T-Brittin.
    return tBrittin(testType, summary, leftOut);
}

QStringList HemaRecommendations::failing(const ordered_json &summary,
                                         const std::function<bool(const ordered_json &)> &test)
{
    QStringList names;
    if (!summary.is_object())
        return names;
    // Entries that are not objects are skipped and never named, whatever the test.
    for (const auto &[name, entry] : summary.items()) {
        if (entry.is_object() && test(entry))
            names.append(QString::fromStdString(name));
    }
    return names;
}

// The names of every parameter the summary judged, in its order.
QStringList HemaRecommendations::judgedNames(const ordered_json &summary)
{
    // Every object entry is named, passing or not; the callers use it only when nothing failed, so
    // these are the parameters that passed.
    return failing(summary, [](const ordered_json &) { return true; });
}

HemaAdvice HemaRecommendations::tBrittin(const QString &testType, const ordered_json &summary, const QStringList &leftOut)
{
    if (isEmpty(summary))
        return {emptyText(), {}};
    const QStringList failed = failing(summary, fails);
    // Failures decide first: the failing names are reported and the left-out list is not
    // mentioned.
    if (!failed.isEmpty()) {
        return {withNames(QStringLiteral("در پارامتر(های) {names} مقدار tn از حد بحرانی بیشتر است؛ این یعنی اختلاف "
                                         "معنادار بین دو اندازه\u200cگیری و احتمال خطای سیستماتیک/عدم صحت."),
                          failed),
                {
                    QStringLiteral("کالیبراسیون مجدد دستگاه برای پارامترهای مردود."),
                    QStringLiteral("بررسی روش مرجع و صحت مقادیر روز مرجع."),
                    QStringLiteral("کنترل reagent، دمای محیط و شرایط نگهداری نمونه\u200cها."),
                    QStringLiteral("تکرار آزمون T-Brittin پس از کالیبراسیون و بررسی مجدد tn."),
                }};
    }
    // Only the 10-sample type says 10; every other type reaching here says 5.
    const QString samples = testType == hemaTestType::tBrittin10 ? QStringLiteral("10") : QStringLiteral("5");
    // Nothing failed but some parameters were left out: the judged ones are named as confirmed,
    // the note lists the rest and an action asks for their test.
    if (!leftOut.isEmpty()) {
        QString analysis = withNames(QStringLiteral("در آزمون T-Brittin با {samples} نمونه، برای پارامتر(های) {names} مقدار tn "
                                                    "کمتر از حد بحرانی است؛ بنابراین در این پارامترها اختلاف معناداری بین دو "
                                                    "روز اندازه\u200cگیری وجود ندارد و کالیبراسیون دستگاه برای آن\u200cها تأیید "
                                                    "می\u200cشود."),
                                     judgedNames(summary))
                           + leftOutNote(leftOut);
        // {samples} is filled after the names and the left-out note are joined, on the whole
        // analysis.
        analysis.replace(QStringLiteral("{samples}"), samples);
        return {analysis,
                {QStringLiteral("ثبت گواهی تصدیق کالیبراسیون برای پارامترهای ارزیابی\u200cشده و ادامه\u200cی پایش دوره\u200cای."),
                 withNames(QStringLiteral("انجام آزمون T-Brittin برای پارامتر(های) {names}."), leftOut)}};
    }
    QString analysis = QStringLiteral("در آزمون T-Brittin با {samples} نمونه، برای همه\u200cی پارامترها مقدار tn کمتر از "
                                      "حد بحرانی است؛ بنابراین اختلاف معناداری بین دو روز اندازه\u200cگیری وجود ندارد و "
                                      "کالیبراسیون دستگاه تأیید می\u200cشود.");
    analysis.replace(QStringLiteral("{samples}"), samples);
    return {analysis, {QStringLiteral("ثبت گواهی تصدیق کالیبراسیون و ادامه\u200cی پایش دوره\u200cای.")}};
}

HemaAdvice HemaRecommendations::duplicate(const ordered_json &summary, const QStringList &leftOut)
{
    if (isEmpty(summary))
        return {emptyText(), {}};
    const QStringList failed = failing(summary, fails);
    // The same three cases as T-Brittin in another order: nothing failed with some left out,
    // nothing failed with none left out, then any failure, which again leaves leftOut unmentioned.
    if (failed.isEmpty() && !leftOut.isEmpty()) {
        return {withNames(QStringLiteral("اختلاف نتایج تکراری در پارامتر(های) {names} کمتر از حد ۲SD است و خطای تصادفی "
                                         "قابل توجهی در آن\u200cها مشاهده نشد؛ تکرارپذیری اندازه\u200cگیری این پارامترها "
                                         "مطلوب است."),
                          judgedNames(summary))
                    + leftOutNote(leftOut),
                {QStringLiteral("ثبت نتیجه و ادامه\u200cی پایش معمول."),
                 withNames(QStringLiteral("اندازه\u200cگیری دوتایی برای پارامتر(های) {names}."), leftOut)}};
    }
    if (failed.isEmpty()) {
        return {QStringLiteral("اختلاف نتایج تکراری در همه\u200cی پارامترها کمتر از حد ۲SD است و خطای تصادفی قابل توجهی "
                               "مشاهده نشد؛ تکرارپذیری اندازه\u200cگیری مطلوب است."),
                {QStringLiteral("ثبت نتیجه و ادامه\u200cی پایش معمول.")}};
    }
    return {withNames(QStringLiteral("در پارامتر(های) {names} اختلاف بین دو اندازه\u200cگیری از حد ۲SD فراتر رفته است که "
                                     "مطرح\u200cکننده\u200cی خطای تصادفی است."),
                      failed),
            {
                QStringLiteral("بررسی انتقال ناخواسته (Carry-Over) و شست\u200cوشوی مسیر نمونه."),
                QStringLiteral("کنترل وجود لخته، حباب هوا یا نمونه\u200cگیری ناکافی."),
                QStringLiteral("اطمینان از مخلوط\u200cسازی کامل نمونه پیش از اندازه\u200cگیری."),
                QStringLiteral("تکرار اندازه\u200cگیری نمونه\u200cهای مشکوک و بازبینی نتیجه."),
            }};
}

HemaAdvice HemaRecommendations::replicate(const ordered_json &summary)
{
    // Only entries with an n of at least 2 are judged; replicate takes no left-out list, and
    // entries below 2 are neither named nor noted.
    const auto usable = [](const ordered_json &e) { return count(e) >= 2; };
    // When no entry has two values, the summary counts as empty.
    if (isEmpty(summary) || failing(summary, usable).isEmpty())
        return {emptyText(), {}};

    // A failing entry with fewer than 2 values is not named as failed.
    const QStringList failed = failing(summary, [&](const ordered_json &e) { return usable(e) && fails(e); });
    const QStringList shortOnes = failing(summary, [](const ordered_json &e) {
        const double n = count(e);
        return n >= 2 && n < kMinValues;
    });
    QString note;
    // The note starts with a blank and is appended to whichever analysis follows, failing or
    // passing. Example: an n of 12 for WBC gives a note naming WBC, with {min} as 20.
    if (!shortOnes.isEmpty()) {
        note = withMin(withNames(QStringLiteral(" توجه: در پارامتر(های) {names} تعداد داده کمتر از {min} است و نتیجه از "
                                                "نظر آماری معتبر نیست؛ برای نتیجه\u200cی قابل اتکا حداقل {min} تکرار "
                                                "انجام دهید."),
                                 shortOnes));
    }

    if (!failed.isEmpty()) {
        return {withNames(QStringLiteral("در پارامتر(های) {names} ضریب تغییرات از حد مجاز بیشتر است؛ این موضوع "
                                         "نشان\u200cدهنده\u200cی عدم دقت (Imprecision) بالا و خطای تصادفی در آن "
                                         "پارامترهاست."),
                          failed)
                    + note,
                {
                    QStringLiteral("بررسی پایداری دستگاه و انجام سرویس/نگهداری طبق برنامه زمان\u200cبندی."),
                    QStringLiteral("کنترل تکنیک نمونه\u200cگیری و مخلوط\u200cسازی مناسب نمونه (همگن بودن)."),
                    QStringLiteral("بررسی کیفیت و تاریخ انقضای reagent و lyse."),
                    QStringLiteral("تکرار آزمون تکرارپذیری پس از رفع مشکل و مقایسه مجدد CV با حد مجاز."),
                    QStringLiteral("در صورت تداوم، تماس با پشتیبانی فنی دستگاه."),
                }};
    }
    // Reached only when no usable entry fails.
    HemaAdvice advice{QStringLiteral("تکرارپذیری (Precision) پارامترهای ارزیابی\u200cشده قابل قبول است؛ ضریب تغییرات "
                                     "(CV٪) هر پارامتر کمتر از حد مجاز آزمایشگاه است و عدم دقت درون\u200cدوری دستگاه "
                                     "مطلوب ارزیابی می\u200cشود.")
                          + note,
                      {QStringLiteral("ثبت نتیجه در سوابق کنترل کیفیت داخلی و ادامه\u200cی پایش دوره\u200cای.")}};
    // The extra action is added only on the passing path; the failing path carries the note but
    // keeps its own fixed actions.
    if (!shortOnes.isEmpty())
        advice.actions.append(withMin(withNames(
            QStringLiteral("تکمیل تکرارها تا حداقل {min} داده برای پارامترهای {names}."), shortOnes)));
    return advice;
}

} // namespace qc
