/*
 * Checks the advice HemaRecommendations builds from a stored summary: an analysis paragraph and a
 * list of actions, both in Persian. The advise helper parses the summary text and calls forType
 * with the type id. The constants hold the exact expected strings, so any change of wording fails
 * here. Cases cover which entries count as failing or usable and the lists of names, which keep
 * summary order and are joined by an Arabic comma. They also cover the short-count note on
 * replicate sheets, the choice of advice by exact type id, and the wording when parameters were
 * left out.
 */
#include "features/hematology/hema_recommendations.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qc {
namespace {

using nlohmann::ordered_json;

HemaAdvice advise(const char *type, const char *summary)
{
    // ordered_json keeps the summary's key order, which decides the order of the names in the
    // advice; text that is not JSON throws here.
    return HemaRecommendations::forType(QString::fromLatin1(type), ordered_json::parse(summary));
}

// The analysis given when no entry is usable; its actions are always empty.
const QString kEmpty = QStringLiteral("داده\u200cای برای تحلیل ثبت نشده است.");

// The full action list of a failing replicate sheet. No completion action is added even when some
// parameters are short.
const QStringList kReplicateFailActions = {
    QStringLiteral("بررسی پایداری دستگاه و انجام سرویس/نگهداری طبق برنامه زمان\u200cبندی."),
    QStringLiteral("کنترل تکنیک نمونه\u200cگیری و مخلوط\u200cسازی مناسب نمونه (همگن بودن)."),
    QStringLiteral("بررسی کیفیت و تاریخ انقضای reagent و lyse."),
    QStringLiteral("تکرار آزمون تکرارپذیری پس از رفع مشکل و مقایسه مجدد CV با حد مجاز."),
    QStringLiteral("در صورت تداوم، تماس با پشتیبانی فنی دستگاه."),
};

// Appended after the analysis when any usable parameter has fewer than 20 values. The names go
// between two fixed parts, and the leading blank separates the note from the sentence before it.
QString replicateNote(const QString &names)
{
    return QStringLiteral(" توجه: در پارامتر(های) ") + names
        + QStringLiteral(" تعداد داده کمتر از 20 است و نتیجه از نظر آماری معتبر نیست؛ برای نتیجه\u200cی قابل اتکا حداقل 20 "
                         "تکرار انجام دهید.");
}

// The analysis of a replicate sheet whose usable parameters all pass.
const QString kReplicatePass = QStringLiteral(
    "تکرارپذیری (Precision) پارامترهای ارزیابی\u200cشده قابل قبول است؛ ضریب تغییرات (CV٪) هر پارامتر کمتر از حد مجاز "
    "آزمایشگاه است و عدم دقت درون\u200cدوری دستگاه مطلوب ارزیابی می\u200cشود.");
const QString kReplicatePassAction =
    QStringLiteral("ثبت نتیجه در سوابق کنترل کیفیت داخلی و ادامه\u200cی پایش دوره\u200cای.");

TEST(HemaRecommendations, Replicate)
{
    // WBC short and failing, Hb enough and passing: the failing text names WBC, so does the note.
    HemaAdvice a = advise("replicate", R"({"WBC":{"n":12,"pass":false},"Hb":{"n":25,"pass":true}})");
    EXPECT_EQ(a.analysis, QStringLiteral("در پارامتر(های) WBC ضریب تغییرات از حد مجاز بیشتر است؛ این موضوع "
                                         "نشان\u200cدهنده\u200cی عدم دقت (Imprecision) بالا و خطای تصادفی در آن "
                                         "پارامترهاست.")
                              + replicateNote(QStringLiteral("WBC")));
    EXPECT_EQ(a.actions, kReplicateFailActions);

    // Everything passes but Plt has only 5 values. The analysis gets the note, and the actions
    // gain a line asking for more repeats of Plt.
    a = advise("replicate", R"({"Hb":{"n":25,"pass":true},"Plt":{"n":5,"pass":true}})");
    EXPECT_EQ(a.analysis, kReplicatePass + replicateNote(QStringLiteral("Plt")));
    EXPECT_EQ(a.actions, (QStringList{kReplicatePassAction,
                                      QStringLiteral("تکمیل تکرارها تا حداقل 20 داده برای پارامترهای Plt.")}));

    // Exactly 20 values counts as enough: there is no note and only the single pass action.
    a = advise("replicate", R"({"Hb":{"n":20,"pass":true}})");
    EXPECT_EQ(a.analysis, kReplicatePass);
    EXPECT_EQ(a.actions, QStringList{kReplicatePassAction});

    // Counts of 0 or 1 only (and a failing pass among them): nothing to analyse.
    a = advise("replicate", R"({"WBC":{"n":0,"pass":false},"RBC":{"n":1,"pass":false},"Hb":{"pass":false}})");
    EXPECT_EQ(a.analysis, kEmpty);
    EXPECT_TRUE(a.actions.isEmpty());

    // n 2.9 counts 2 (short, usable); a text "5" counts 0 (not usable, so not failing).
    a = advise("replicate", R"({"WBC":{"n":2.9,"pass":true},"RBC":{"n":"5","pass":false}})");
    EXPECT_EQ(a.analysis, kReplicatePass + replicateNote(QStringLiteral("WBC")));

    // Names in summary order, joined by an Arabic comma and a blank.
    a = advise("replicate", R"({"WBC":{"n":3,"pass":true},"RBC":{"n":30,"pass":false},"Plt":{"n":4,"pass":false}})");
    EXPECT_TRUE(a.analysis.startsWith(QStringLiteral("در پارامتر(های) RBC، Plt ضریب")));
    EXPECT_TRUE(a.analysis.endsWith(replicateNote(QStringLiteral("WBC، Plt"))));
}

TEST(HemaRecommendations, TBrittin)
{
    const QStringList failActions = {
        QStringLiteral("کالیبراسیون مجدد دستگاه برای پارامترهای مردود."),
        QStringLiteral("بررسی روش مرجع و صحت مقادیر روز مرجع."),
        QStringLiteral("کنترل reagent، دمای محیط و شرایط نگهداری نمونه\u200cها."),
        QStringLiteral("تکرار آزمون T-Brittin پس از کالیبراسیون و بررسی مجدد tn."),
    };
    // Hb is a bare number, not an object, and is skipped. RBC and Plt fail and are named in
    // summary order.
    HemaAdvice a = advise("tbritin5", R"({"WBC":{"pass":true},"RBC":{"pass":false},"Hb":3,"Plt":{"pass":false}})");
    EXPECT_EQ(a.analysis, QStringLiteral("در پارامتر(های) RBC، Plt مقدار tn از حد بحرانی بیشتر است؛ این یعنی اختلاف "
                                         "معنادار بین دو اندازه\u200cگیری و احتمال خطای سیستماتیک/عدم صحت."));
    EXPECT_EQ(a.actions, failActions);

    // The pass text differs only by the sample count written into it.
    const auto passText = [](const char *samples) {
        return QStringLiteral("در آزمون T-Brittin با ") + QLatin1String(samples)
            + QStringLiteral(" نمونه، برای همه\u200cی پارامترها مقدار tn کمتر از حد بحرانی است؛ بنابراین اختلاف "
                             "معناداری بین دو روز اندازه\u200cگیری وجود ندارد و کالیبراسیون دستگاه تأیید می\u200cشود.");
    };
    const QStringList passAction = {QStringLiteral("ثبت گواهی تصدیق کالیبراسیون و ادامه\u200cی پایش دوره\u200cای.")};
    // Only the boolean false fails: missing, null, 0 and "false" do not.
    const char *passing = R"({"WBC":{"pass":true},"RBC":{},"Hb":{"pass":null},"Hct":{"pass":0},"MCV":{"pass":"false"}})";
    // Only the exact id "tbritin10" gives the count 10. An uppercase id and an unknown id both get
    // the T-Brittin advice with 5.
    for (const auto &[type, samples] : {std::pair{"tbritin10", "10"}, {"tbritin5", "5"}, {"TBRITIN10", "5"},
                                        {"other", "5"}}) {
        a = advise(type, passing);
        EXPECT_EQ(a.analysis, passText(samples)) << type;
        EXPECT_EQ(a.actions, passAction);
    }

    // An empty summary has nothing to judge.
    a = advise("tbritin5", "{}");
    EXPECT_EQ(a.analysis, kEmpty);
    EXPECT_TRUE(a.actions.isEmpty());
}

TEST(HemaRecommendations, Duplicate)
{
    // All duplicate entries pass: the fixed pass analysis and a single action.
    HemaAdvice a = advise("duplicate", R"({"WBC":{"pass":true},"Plt":{"pass":true}})");
    EXPECT_EQ(a.analysis, QStringLiteral("اختلاف نتایج تکراری در همه\u200cی پارامترها کمتر از حد ۲SD است و خطای تصادفی "
                                         "قابل توجهی مشاهده نشد؛ تکرارپذیری اندازه\u200cگیری مطلوب است."));
    EXPECT_EQ(a.actions, QStringList{QStringLiteral("ثبت نتیجه و ادامه\u200cی پایش معمول.")});

    // WBC and Hb fail; Plt passes and is not named. The four actions below make up the fixed list
    // of a failing duplicate sheet.
    a = advise("duplicate", R"({"WBC":{"pass":false},"Plt":{"pass":true},"Hb":{"pass":false}})");
    EXPECT_EQ(a.analysis, QStringLiteral("در پارامتر(های) WBC، Hb اختلاف بین دو اندازه\u200cگیری از حد ۲SD فراتر رفته "
                                         "است که مطرح\u200cکننده\u200cی خطای تصادفی است."));
    EXPECT_EQ(a.actions, (QStringList{
                             QStringLiteral("بررسی انتقال ناخواسته (Carry-Over) و شست\u200cوشوی مسیر نمونه."),
                             QStringLiteral("کنترل وجود لخته، حباب هوا یا نمونه\u200cگیری ناکافی."),
                             QStringLiteral("اطمینان از مخلوط\u200cسازی کامل نمونه پیش از اندازه\u200cگیری."),
                             QStringLiteral("تکرار اندازه\u200cگیری نمونه\u200cهای مشکوک و بازبینی نتیجه."),
                         }));

    // The choice of advice is exact: "Duplicate" takes the T-Brittin advice.
    EXPECT_TRUE(advise("Duplicate", R"({"WBC":{"pass":false}})").analysis.contains(QStringLiteral("tn")));
    // A JSON array in place of an object is also read as nothing to analyse.
    EXPECT_EQ(advise("duplicate", "{}").analysis, kEmpty);
    EXPECT_EQ(advise("duplicate", "[]").analysis, kEmpty);
}

// A sheet that left parameters out (too few values, or unreadable) says which parameters it judged
// and which it did not, in place of a verdict on every parameter; a failing one is named as before.
TEST(HemaRecommendations, NamesWhatItJudgedWhenParametersWereLeftOut)
{
    // leftOut names the parameters the sheet could not judge; forType receives it as a third
    // argument.
    struct Case {
        const char *type, *summary;
        QStringList leftOut;
        QString analysis;
        QStringList actions;
    };
    // Passing sheets with parameters left out name the judged parameters and the left-out ones,
    // and add an action to repeat the test for the latter. A failing sheet keeps the usual failure
    // wording whatever was left out.
    const Case cases[] = {
        {"tbritin10", R"({"WBC":{"pass":true},"Hb":{"pass":true}})", {"RBC", "Plt"},
         QStringLiteral("در آزمون T-Brittin با 10 نمونه، برای پارامتر(های) WBC، Hb مقدار tn کمتر از حد بحرانی است؛ "
                        "بنابراین در این پارامترها اختلاف معناداری بین دو روز اندازه\u200cگیری وجود ندارد و کالیبراسیون "
                        "دستگاه برای آن\u200cها تأیید می\u200cشود. پارامتر(های) RBC، Plt ارزیابی نشد، چون مقادیر کافی یا "
                        "خوانا ندارد."),
         {QStringLiteral("ثبت گواهی تصدیق کالیبراسیون برای پارامترهای ارزیابی\u200cشده و ادامه\u200cی پایش دوره\u200cای."),
          QStringLiteral("انجام آزمون T-Brittin برای پارامتر(های) RBC، Plt.")}},
        {"duplicate", R"({"Plt":{"pass":true}})", {"WBC"},
         QStringLiteral("اختلاف نتایج تکراری در پارامتر(های) Plt کمتر از حد ۲SD است و خطای تصادفی قابل توجهی در "
                        "آن\u200cها مشاهده نشد؛ تکرارپذیری اندازه\u200cگیری این پارامترها مطلوب است. پارامتر(های) WBC "
                        "ارزیابی نشد، چون مقادیر کافی یا خوانا ندارد."),
         {QStringLiteral("ثبت نتیجه و ادامه\u200cی پایش معمول."),
          QStringLiteral("اندازه\u200cگیری دوتایی برای پارامتر(های) WBC.")}},
        // A failure is named whatever was left out.
        {"tbritin5", R"({"WBC":{"pass":false}})", {"RBC"},
         QStringLiteral("در پارامتر(های) WBC مقدار tn از حد بحرانی بیشتر است؛ این یعنی اختلاف معنادار بین دو "
                        "اندازه\u200cگیری و احتمال خطای سیستماتیک/عدم صحت."),
         {}},
        // Nothing judged at all: nothing to analyse.
        {"tbritin5", "{}", {"WBC", "RBC"}, kEmpty, {}},
        {"duplicate", "{}", {"WBC"}, kEmpty, {}},
    };
    for (const Case &c : cases) {
        const HemaAdvice a =
            HemaRecommendations::forType(QString::fromLatin1(c.type), ordered_json::parse(c.summary), c.leftOut);
        EXPECT_EQ(a.analysis, c.analysis) << c.type << " " << c.summary;
        // No analysis may claim a verdict for every parameter when some were left out.
        EXPECT_FALSE(a.analysis.contains(QStringLiteral("همه\u200cی پارامترها"))) << c.type;
        // Actions are compared only where a list is given, so the failing case and the empty cases
        // leave them unchecked.
        if (!c.actions.isEmpty()) {
            EXPECT_EQ(a.actions, c.actions) << c.type;
        }
    }
}

} // namespace
} // namespace qc
