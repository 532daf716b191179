#include "core/widgets/icons.h"
#include "core/database/installation.h"
#include "core/theme/app_theme.h"
#include "core/utils/responsive.h"
#include "core/utils/url_opener.h"
#include "core/widgets/app_card.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/cell_label.h"
#include "core/widgets/chip.h"
#include "core/widgets/combo_box.h"
#include "core/widgets/credit_footer.h"
#include "core/widgets/date_picker_field.h"
#include "core/widgets/field_block.h"
#include "core/widgets/deferred_rebuild.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/scroll_keeper.h"
#include "core/widgets/fade_slide_in.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/wrapping_label.h"
#include "core/widgets/section_header.h"
#include "core/widgets/side_drawer.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/steady_box_layout.h"
#include "core/widgets/tab_bar.h"
#include "core/widgets/text_area.h"
#include "core/widgets/text_field.h"
#include "core/widgets/widget_pieces.h"
#include "core/utils/text.h"
#include "features/validation/tools/bias_te_sigma_tab.h"
#include "support/reading_order.h"
#include "support/ui_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QDateEdit>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QCoroTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

using namespace qc;

TEST(Responsive, WidthClassesAtTheirBorders)
{
    struct Case {
        int width;
        ScreenSize size;
        bool compact, mobile;
    };
    const Case cases[] = {
        {320, ScreenSize::mobile, true, true},    {639, ScreenSize::mobile, true, true},
        {640, ScreenSize::tablet, true, false},   {999, ScreenSize::tablet, true, false},
        {1000, ScreenSize::desktop, false, false}, {1299, ScreenSize::desktop, false, false},
        {1300, ScreenSize::wide, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Responsive::forWidth(c.width), c.size) << c.width;
        EXPECT_EQ(Responsive::isCompact(Responsive::forWidth(c.width)), c.compact) << c.width;
        EXPECT_EQ(Responsive::isMobile(Responsive::forWidth(c.width)), c.mobile) << c.width;
    }
    QWidget window;
    window.resize(999, 600);
    auto *child = new QWidget(&window);
    EXPECT_TRUE(Responsive::isCompact(child));
    window.resize(1000, 600);
    EXPECT_FALSE(Responsive::isCompact(child));
}

TEST(StatusBadge, VerdictBadges)
{
    struct Case {
        QcVerdict verdict;
        QStringList rules;
        QString label;
        QColor color;
        QStringList pieces;  // in reading order, from the right
    };
    const Case cases[] = {
        {QcVerdict::accept, {QStringLiteral("1_2s")}, QStringLiteral("قابل قبول"), QColor(0x22, 0xC5, 0x5E),
         {QStringLiteral("قابل"), QStringLiteral("قبول")}},
        {QcVerdict::warning, {QStringLiteral("1_2s")}, QStringLiteral("هشدار (1:2s)"), QColor(0xF5, 0x9E, 0x0B),
         {QStringLiteral("هشدار"), QStringLiteral("1:2s")}},
        {QcVerdict::reject, {QStringLiteral("1_3s"), QStringLiteral("R_4s"), QStringLiteral("1_3s")},
         QStringLiteral("مردود (1:3s، R:4s)"), QColor(0xEF, 0x44, 0x44),
         {QStringLiteral("مردود"), QStringLiteral("1:3s"), QStringLiteral("R:4s")}},
        {QcVerdict::warning, {QStringLiteral("1_2s"), QStringLiteral("4_1s"), QStringLiteral("10x")},
         QStringLiteral("هشدار (1:2s، 4:1s، 10x)"), QColor(0xF5, 0x9E, 0x0B),
         {QStringLiteral("هشدار"), QStringLiteral("1:2s"), QStringLiteral("4:1s"), QStringLiteral("10x")}},
        {QcVerdict::reject, {}, QStringLiteral("مردود"), QColor(0xEF, 0x44, 0x44), {QStringLiteral("مردود")}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<StatusBadge> badge(StatusBadge::verdict(c.verdict, c.rules));
        EXPECT_EQ(withoutDirectionMarks(badge->label()), c.label);
        // The rules of a line that reads from the right follow one another from the right too.
        EXPECT_TRUE(test::readsInOrder(badge->label(), c.pieces, true, Qt::RightToLeft))
            << c.label.toStdString();
        EXPECT_EQ(badge->color(), c.color);
        EXPECT_FALSE(badge->icon().isEmpty());
        // As narrow as its content: a longer label makes a wider pill.
        StatusBadge longer(c.label + QStringLiteral(" ..."), c.color, badge->icon());
        EXPECT_GT(longer.sizeHint().width(), badge->sizeHint().width());
    }
}

TEST(FadeSlideIn, DurationGrowsWithTheIndexUpToALimit)
{
    const std::pair<int, int> cases[] = {{0, 350}, {1, 410}, {5, 650}, {9, 850}, {20, 850}, {-3, 350}};
    for (auto [index, ms] : cases)
        EXPECT_EQ(FadeSlideIn::durationMs(index), ms) << index;
}

TEST(FadeSlideIn, ChildSettlesInPlaceAfterItsAnimation)
{
    QWidget host;
    auto *label = new QLabel(QStringLiteral("ردیف"));
    auto *item = new FadeSlideIn(label, 0, &host);
    item->resize(200, 40);
    host.show();
    EXPECT_FALSE(item->isSettled());
    ASSERT_TRUE(test::waitUntil([&] { return item->isSettled(); }, 3000));
    EXPECT_EQ(label->geometry().top(), 0);
    EXPECT_EQ(label->graphicsEffect(), nullptr);
}

// The list around an entrance keeps giving it the height its content needs, whatever changed
// in the content and whether the list was on screen then or not.
TEST(FadeSlideIn, TheListAroundFollowsEveryChangeOfTheChildsHeight)
{
    const QString shortText = QStringLiteral("یک خط");
    const QString longText = QString(QStringLiteral("متنی بلند که در این پهنا چند خط می‌شود ")).repeated(8);
    struct Case {
        const char *what;
        std::function<void(QWidget &host, QLabel *label, AppCard *card)> change;
    };
    const Case cases[] = {
        {"longer text on screen", [&](QWidget &, QLabel *label, AppCard *) { label->setText(longText); }},
        {"longer text while the window is hidden",
         [&](QWidget &host, QLabel *label, AppCard *) {
             host.hide();
             label->setText(longText);
             QCoreApplication::processEvents();
             host.show();
         }},
        {"larger font", [&](QWidget &, QLabel *label, AppCard *) {
             QFont f = label->font();
             f.setPixelSize(40);
             label->setFont(f);
         }},
        {"style sheet padding", [&](QWidget &, QLabel *label, AppCard *) {
             label->setStyleSheet(QStringLiteral("padding: 30px 0;"));
         }},
        {"wider card padding", [&](QWidget &, QLabel *, AppCard *card) { card->setPadding(60); }},
        {"a second label", [&](QWidget &, QLabel *, AppCard *card) {
             card->body()->addWidget(new QLabel(QStringLiteral("دوم"), card));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        auto *label = new QLabel(shortText);
        label->setWordWrap(true);
        auto *card = new AppCard(label, 10);
        auto *item = new FadeSlideIn(card, 0, &host);
        column->addWidget(item);
        column->addStretch(1);
        host.resize(260, 900);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        ASSERT_TRUE(test::waitUntil([&] { return item->isSettled(); }, 3000));
        const int before = item->height();
        ASSERT_EQ(before, card->heightForWidth(item->width()));
        c.change(host, label, card);
        // Settled: what the entrance answers is what its child needs now, and the list gave it that.
        const bool followed = test::waitUntil([&] {
            const int need = card->heightForWidth(item->width());
            return need > before && item->heightForWidth(item->width()) == need && item->height() == need &&
                   card->height() == need && card->width() == item->width();
        }, 3000);
        EXPECT_TRUE(followed) << "before " << before << ", now " << item->height() << ", needs "
                              << card->heightForWidth(item->width());
        // A narrower list: taller again, with nothing remembered from the old width.
        host.resize(180, 900);
        EXPECT_TRUE(test::waitUntil([&] {
            const int need = card->heightForWidth(item->width());
            return item->width() < 260 && item->height() == need && item->heightForWidth(item->width()) == need;
        }, 3000));
        EXPECT_EQ(item->sizeHint(), card->sizeHint());
        EXPECT_EQ(item->minimumSizeHint(), card->minimumSizeHint());
    }
}

// A wrapped label answers the heights a fresh label of the same text, font and margins gives, for
// widths asked in any order and after every kind of change.
TEST(WrappingLabel, HeightsAreThoseOfAFreshLabelAfterEveryChange)
{
    const QString text = QString(QStringLiteral("نتیجه‌ی کنترل خارج از محدوده 2SD ")).repeated(5);
    WrappingLabel label(text);
    label.setTextFormat(Qt::PlainText);
    auto same = [&](const char *after) {
        WrappingLabel fresh(label.text());
        fresh.setTextFormat(label.textFormat());
        fresh.setWordWrap(label.wordWrap());
        fresh.setFont(label.font());
        fresh.setContentsMargins(label.contentsMargins());
        fresh.setMargin(label.margin());
        fresh.setIndent(label.indent());
        fresh.setAlignment(label.alignment());
        fresh.setLayoutDirection(label.layoutDirection());
        for (int width : {90, 240, 90, 500, 91, 240, 60, 30})
            EXPECT_EQ(label.heightForWidth(width), fresh.heightForWidth(width)) << after << " at " << width;
    };
    same("made");
    label.setText(text + text);
    same("longer text");
    QFont f = label.font();
    f.setPixelSize(f.pixelSize() > 0 ? f.pixelSize() * 2 : 30);
    label.setFont(f);
    same("larger font");
    label.setContentsMargins(6, 20, 6, 20);
    same("contents margins");
    label.setMargin(9);
    same("margin");
    label.setIndent(40);
    same("indent");
    label.setWordWrap(false);
    same("no wrap");
    label.setWordWrap(true);
    label.setText(QStringLiteral("کوتاه"));
    same("short text");
    EXPECT_TRUE(label.hasHeightForWidth());
}

// A cell answers the sizes Qt's own label answers when given the same changes (its twin), also
// when another cell of the same text was measured first and when only its look differs from
// that one's.
TEST(CellLabel, HintsAreThoseOfQtsLabelAfterEveryChange)
{
    CellLabel first(QStringLiteral("12.50"));
    first.setTextFormat(Qt::PlainText);
    (void)first.sizeHint();
    CellLabel label(QStringLiteral("12.50"));
    QLabel twin(QStringLiteral("12.50"));
    const auto both = [&](const std::function<void(QLabel &)> &change) {
        change(label);
        change(twin);
    };
    both([](QLabel &l) { l.setTextFormat(Qt::PlainText); });
    auto same = [&](const char *after) {
        EXPECT_EQ(label.sizeHint(), twin.sizeHint()) << after;
        EXPECT_EQ(label.minimumSizeHint(), twin.minimumSizeHint()) << after;
    };
    same("made like a measured one");
    both([](QLabel &l) { l.setText(QStringLiteral("1 (خط صفر)")); });
    same("new text");
    both([](QLabel &l) {
        QFont f = l.font();
        f.setPixelSize(f.pixelSize() > 0 ? f.pixelSize() * 2 : 30);
        l.setFont(f);
    });
    same("larger font");
    both([](QLabel &l) { l.setText(QStringLiteral("12.50")); });
    same("the measured text in another font");
    both([](QLabel &l) { l.setContentsMargins(6, 3, 6, 3); });
    same("contents margins");
    both([](QLabel &l) { l.setMargin(4); });
    same("margin");
    both([](QLabel &l) {
        l.setFrameStyle(QFrame::Box);
        l.setLineWidth(3);
    });
    same("frame");
    both([](QLabel &l) { l.setIndent(12); });
    same("indent");
    both([](QLabel &l) { l.setAlignment(Qt::AlignLeft | Qt::AlignTop); });
    same("alignment");
    both([](QLabel &l) { l.setText(QStringLiteral("12.50\n3")); });
    same("two lines");
    both([](QLabel &l) { l.setWordWrap(true); });
    same("wrapped");
    EXPECT_EQ(first.sizeHint(), QLabel(QStringLiteral("12.50")).sizeHint());
}

// A cell that says a new text keeps what a layout measures of it gives the layout the same
// measures with that text, in its font after a change of font too; a text that could change
// them (another line, no text, letters of another face, a mark) or a cell whose own width
// counts says it does not.
TEST(CellLabel, SaysWhenANewTextKeepsWhatALayoutMeasures)
{
    test::UiFixture ui;
    struct Case {
        const char *from;
        QString to;
        bool shareOfRow;  // its width ignored, as a table's cell
        bool keeps;
    };
    const Case cases[] = {
        {"12.50", QStringLiteral("1234567.89"), true, true},
        {"12.50", QStringLiteral("-0.03"), true, true},
        {"0.0", QStringLiteral("NaN"), true, true},
        {"0.0", QStringLiteral("-Infinity"), true, true},
        {"7", QStringLiteral("100% (x)"), true, true},
        {"12.50", QStringLiteral("99.99"), false, false},
        {"12.50", QStringLiteral("1\n2"), true, false},
        {"12.50", QString(), true, false},
        {"", QStringLiteral("12.50"), true, false},
        {"12.50", QStringLiteral("1 (خط صفر)"), true, false},
        {"12.50", QStringLiteral("\u200E-0.500"), true, false},
        {"12.50", QStringLiteral("12\t50"), true, false},
    };
    const auto measures = [](QWidget *w) {
        QWidgetItem item(w);
        return std::tuple(item.sizeHint(), item.minimumSize(), item.maximumSize(), item.expandingDirections());
    };
    for (const Case &c : cases) {
        for (const bool largerFont : {false, true}) {
            QWidget row;
            auto *line = new QHBoxLayout(&row);
            auto *cell = new CellLabel(QString::fromUtf8(c.from), &row);
            cell->setTextFormat(Qt::PlainText);
            if (c.shareOfRow)
                cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(cell, 1);
            (void)cell->keepsMeasuresWith(c.to);
            if (largerFont) {
                QFont f = cell->font();
                f.setPixelSize(40);
                cell->setFont(f);
            }
            const std::string name = std::string(c.from) + " -> " + c.to.toStdString() + (largerFont ? " (40 px)" : "");
            EXPECT_EQ(cell->keepsMeasuresWith(c.to), c.keeps) << name;
            const auto before = measures(cell);
            cell->setText(c.to);
            if (c.keeps) {
                EXPECT_EQ(measures(cell), before) << name;
            }
        }
    }
    // Wrapped or rich, a text is measured as Qt's label measures it.
    CellLabel cell(QStringLiteral("12.50"));
    cell.setTextFormat(Qt::PlainText);
    cell.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    EXPECT_TRUE(cell.keepsMeasuresWith(QStringLiteral("3.1")));
    cell.setWordWrap(true);
    EXPECT_FALSE(cell.keepsMeasuresWith(QStringLiteral("3.1")));
    cell.setWordWrap(false);
    cell.setTextFormat(Qt::RichText);
    EXPECT_FALSE(cell.keepsMeasuresWith(QStringLiteral("3.1")));
}

// A cell narrower than its number shows it cut with "…" at its end, never a middle part of the
// number clipped at both edges as if it were the number; the whole text is its tooltip.
TEST(CellLabel, ANumberTooWideForItsCellIsCutWithAnEllipsisAndWholeInItsTooltip)
{
    test::UiFixture ui;
    const QString number = QStringLiteral("1:1099511627776");
    CellLabel cell(number);
    cell.setTextFormat(Qt::PlainText);
    cell.setAlignment(Qt::AlignCenter);
    cell.setLayoutDirection(Qt::RightToLeft);
    const int full = cell.fontMetrics().horizontalAdvance(number);
    struct Case {
        int width;
        bool cut;
    } cases[] = {{full + 20, false}, {full / 2, true}, {full / 4, true}};
    for (const Case &c : cases) {
        cell.resize(c.width, 24);
        const QString shown = cell.shownText();
        if (!c.cut) {
            EXPECT_EQ(shown, number) << c.width;
            continue;
        }
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << c.width << " " << shown.toStdString();
        EXPECT_TRUE(number.startsWith(shown.chopped(1))) << c.width << " " << shown.toStdString();
        // No ink in the outermost columns: the text is drawn inside the cell, not clipped.
        QImage image(cell.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        cell.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int y = 0; y < image.height(); ++y) {
            EXPECT_EQ(qAlpha(image.pixel(0, y)), 0) << c.width << " left edge, row " << y;
            EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, y)), 0) << c.width << " right edge, row " << y;
        }
        // The ellipsis stands at the number's right end: the ink at the right is low dots, not
        // a digit's full height (in a right-to-left line it would stand before the "1").
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << c.width;
        const int mark = cell.fontMetrics().horizontalAdvance(QChar(0x2026)) / 2;
        int markTop = image.height(), markBottom = -1;
        for (int x = right - mark; x <= right; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 0)
                    markTop = std::min(markTop, y), markBottom = std::max(markBottom, y);
        EXPECT_LT(markBottom - markTop, (bottom - top) / 2) << c.width;
    }
    cell.resize(full / 2, 24);
    cell.show();
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), cell.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&cell, &help);
    EXPECT_EQ(QToolTip::text(), number);
    QToolTip::hideText();
}

// Widgets of a steady row that change in place keep the row, and every layout above it, as they
// were laid out while their measures stay; a change of measures lays them out as a fresh row.
TEST(SteadyBoxLayout, LaysOutAgainOnlyWhatChangedItsMeasures)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *row = new QWidget(&window);
    auto *line = new SteadyBoxLayout(QBoxLayout::LeftToRight, row);
    line->setContentsMargins(6, 6, 6, 6);
    line->setSpacing(4);
    auto *number = new QLabel(QStringLiteral("5.23"), row);
    number->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *name = new QLabel(QStringLiteral("TE%"), row);
    line->addWidget(number, 1);
    line->addWidget(name, 1);
    column->addWidget(row);
    column->addStretch(1);
    window.resize(400, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    struct Requests : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            count += e->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    window.installEventFilter(&requests);
    row->installEventFilter(&requests);
    const auto laidOutAsFresh = [&](const char *after) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget freshRow;
        auto *freshLine = new QHBoxLayout(&freshRow);
        freshLine->setContentsMargins(6, 6, 6, 6);
        freshLine->setSpacing(4);
        auto *n = new QLabel(number->text(), &freshRow);
        n->setSizePolicy(number->sizePolicy());
        auto *t = new QLabel(name->text(), &freshRow);
        freshLine->addWidget(n, 1);
        freshLine->addWidget(t, 1);
        freshRow.resize(row->width(), freshRow.sizeHint().height());
        freshLine->activate();
        EXPECT_EQ(row->height(), freshRow.height()) << after;
        EXPECT_EQ(number->geometry(), n->geometry()) << after;
        EXPECT_EQ(name->geometry(), t->geometry()) << after;
    };

    // A wider number in a cell that takes its share whatever its text: nothing asks for a layout.
    line->changeInPlace([&] { number->setText(QStringLiteral("51.2345")); });
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    laidOutAsFresh("wider number");
    // Nor when the caller knows the measures stay and nothing is measured.
    line->changeKeepingMeasures([&] { number->setText(QStringLiteral("8.1")); });
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    laidOutAsFresh("kept measures");

    // A taller text, or a wider one where the width follows the text: laid out again.
    line->changeInPlace([&] { number->setText(QStringLiteral("51.2\n3")); });
    QCoreApplication::processEvents();
    EXPECT_GT(requests.count, 0);
    laidOutAsFresh("two lines");
    line->changeInPlace([&] { name->setText(QStringLiteral("a much longer heading than before")); });
    laidOutAsFresh("wider heading");

    // Outside a change in place the layout runs as a box layout's does.
    requests.count = 0;
    number->setText(QStringLiteral("7"));
    QCoreApplication::processEvents();
    EXPECT_GT(requests.count, 0);
    laidOutAsFresh("plain change");
}

// A name label's measured widths follow its font, however the font was changed.
TEST(ElidedLabel, HintAndCutFollowTheFont)
{
    QWidget window;
    window.resize(400, 100);
    auto *label = new ElidedLabel(QStringLiteral("Material name that is long"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto hintFor = [&](const QFont &font) { return QFontMetrics(font).horizontalAdvance(label->fullText()) + 2; };
    EXPECT_EQ(label->sizeHint().width(), hintFor(label->font()));
    label->setGeometry(0, 0, label->sizeHint().width(), label->sizeHint().height());
    EXPECT_FALSE(label->isElided());
    QFont big = label->font();
    big.setPixelSize(32);
    label->setFont(big);
    EXPECT_EQ(label->sizeHint().width(), hintFor(label->font()));
    EXPECT_TRUE(label->isElided()) << "the same place is too narrow for the larger font";
    label->setStyleSheet(QStringLiteral("font-size: 9px;"));
    EXPECT_EQ(label->sizeHint().width(), hintFor(label->font()));
    label->setGeometry(0, 0, label->sizeHint().width(), label->sizeHint().height());
    EXPECT_FALSE(label->isElided());
    label->setFullText(QStringLiteral("Another"));
    EXPECT_EQ(label->sizeHint().width(), hintFor(label->font()));
}

// The size hint of a paragraph label and its height at each width follow its text, its font
// and its margins, however often they were asked before.
TEST(ParagraphLabel, HintFollowsTextAndFont)
{
    ParagraphLabel label(QStringLiteral("علت: کالیبراسیون\nRecalibrated"));
    auto fresh = [&] {
        ParagraphLabel other(label.text());
        other.setFont(label.font());
        other.setMargin(label.margin());
        return other.sizeHint();
    };
    auto heights = [](const ParagraphLabel &l) {
        QList<int> out;
        for (int width : {40, 120, 300, 120, 900})
            out << l.heightForWidth(width);
        return out;
    };
    auto freshHeights = [&] {
        ParagraphLabel other(label.text());
        other.setFont(label.font());
        other.setMargin(label.margin());
        return heights(other);
    };
    EXPECT_EQ(label.sizeHint(), fresh());
    EXPECT_EQ(heights(label), freshHeights());
    label.setText(QString(QStringLiteral("اقدام اصلاحی طولانی ")).repeated(20));
    EXPECT_EQ(label.sizeHint(), fresh());
    EXPECT_EQ(heights(label), freshHeights());
    QFont f = label.font();
    f.setPixelSize(28);
    label.setFont(f);
    EXPECT_EQ(label.sizeHint(), fresh());
    EXPECT_EQ(heights(label), freshHeights());
    label.setMargin(7);
    EXPECT_EQ(label.sizeHint(), fresh());
    EXPECT_EQ(heights(label), freshHeights());
    label.setContentsMargins(3, 0, 5, 2);
    EXPECT_EQ(heights(label), [&] {
        ParagraphLabel other(label.text());
        other.setFont(label.font());
        other.setMargin(label.margin());
        other.setContentsMargins(3, 0, 5, 2);
        return heights(other);
    }());
}

// A button kept through a change of theme shows its icon in the new theme's colour.
TEST(KeepIconTinted, TheIconFollowsEveryChangeOfTheme)
{
    QWidget window;
    auto *button = new QPushButton(&window);
    keepIconTinted(button, QStringLiteral("arrow_forward"), [] { return AppTheme::current().text(); });
    window.show();
    auto shown = [&] { return button->icon().pixmap(20, 20).toImage(); };
    auto expected = [] { return tintedIcon(QStringLiteral("arrow_forward"), AppTheme::current().text()).pixmap(20, 20).toImage(); };
    for (const AppTheme &theme : {AppTheme::dark(), AppTheme::light(), AppTheme::dark()}) {
        AppTheme::apply(theme);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(), expected());
    }
    AppTheme::apply(AppTheme::light());
    EXPECT_NE(tintedIcon(QStringLiteral("arrow_forward"), AppTheme::dark().text()).pixmap(20, 20).toImage(),
              tintedIcon(QStringLiteral("arrow_forward"), AppTheme::light().text()).pixmap(20, 20).toImage());
}

// Every icon the theme tints, kept through a switch of theme, shows as the same widget made under
// the new theme: none keeps the old theme's grey.
TEST(KeepIconTinted, IconsKeptThroughASwitchLookAsOnesMadeUnderTheNewTheme)
{
    test::UiFixture ui;
    struct Case {
        const char *what;
        // Makes the widget inside the window and gives the part to look at.
        std::function<QWidget *(QWidget *window)> make;
    };
    const Case cases[] = {
        {"field with an icon at its start and a swapped one at its end",
         [](QWidget *w) {
             auto *f = new TextField(QStringLiteral("نام کاربری"), QStringLiteral("person"), w);
             f->setActionIcon(f->addEndAction(QStringLiteral("visibility")), QStringLiteral("visibility_off"));
             return f;
         }},
        {"left-to-right field with an icon (its actions change sides)",
         [](QWidget *w) {
             auto *f = new TextField(QStringLiteral("کد"), QStringLiteral("person"), w);
             f->addEndAction(QStringLiteral("close"));
             f->setLeftToRight(true);
             return f;
         }},
        {"password field's eye",
         [](QWidget *w) {
             return new FieldBlock(QStringLiteral("رمز عبور"), FieldBlock::Direction::page, FieldBlock::Echo::hidden, w);
         }},
        {"date field", [](QWidget *w) { return new DatePickerField(QStringLiteral("تاریخ"), 1700000000000, {}, w); }},
        {"multi-line field's start icon",
         [](QWidget *w) {
             auto *a = new TextArea(w);
             a->setStartIcon(QStringLiteral("edit_note"));
             return a;
         }},
        {"dialog's close button",
         [](QWidget *w) { return (new FormDialog(QStringLiteral("عنوان"), 400, QStringLiteral("ذخیره"), w))->closeButton(); }},
        {"validation guide's arrow",
         [](QWidget *w) { return (new BiasTeSigmaTab(w))->findChild<QWidget *>(QStringLiteral("guideToggle")); }},
    };
    const auto made = [](const Case &c, QWidget &window) {
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(900, 600);
        QWidget *part = c.make(&window);
        if (!part->parentWidget() || part->parentWidget() == &window)
            part->setGeometry(10, 10, 400, part->sizeHint().height());
        // No focus frame or caret in one window and not in the other.
        for (QWidget *child : window.findChildren<QWidget *>())
            child->setFocusPolicy(Qt::NoFocus);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return part;
    };
    for (const Case &c : cases) {
        AppTheme::apply(AppTheme::light());
        QWidget kept;
        QWidget *keptPart = made(c, kept);
        ASSERT_NE(keptPart, nullptr) << c.what;
        const QImage before = keptPart->grab().toImage();
        AppTheme::apply(AppTheme::dark());
        QCoreApplication::processEvents();
        QWidget fresh;
        QWidget *freshPart = made(c, fresh);
        QCoreApplication::processEvents();
        const QImage switched = keptPart->grab().toImage();
        EXPECT_NE(switched, before) << c.what;
        EXPECT_EQ(switched, freshPart->grab().toImage()) << c.what;
    }
    AppTheme::apply(AppTheme::light());
}

// A label wider than its field is cut with "…" and shown whole in the field's tooltip, resting
// inside the field and floated above it; a field wide enough shows it whole without a tip.
TEST(TextField, ALabelWiderThanTheFieldIsCutAndWholeInTheTooltip)
{
    const QString longLabel = QString(QStringLiteral("نام ماده‌ی کنترل Glucose ")).repeated(8).left(200);
    for (const QString &label : {QStringLiteral("TEa مجاز تست (٪)"), longLabel}) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto *field = new TextField(label, QString(), &window);
        field->setLeftToRight(true);
        field->setFixedWidth(130);
        field->edit()->setFocusPolicy(Qt::NoFocus);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const bool floated : {false, true}) {
            field->setText(floated ? QStringLiteral("12") : QString());
            ASSERT_TRUE(test::waitUntil([&] { return field->isLabelFloating() == floated; }));
            // Resting, the label is larger: both are cut there; the long one also above the field.
            const bool expectCut = !floated || label == longLabel;
            // Once the label has moved to its place.
            EXPECT_TRUE(test::waitUntil([&] { return (field->shownLabel() != label) == expectCut; }))
                << label.toStdString() << " floated " << floated;
            const QString shown = field->shownLabel();
            const bool cut = shown != label;
            if (cut) {
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                // Qt keeps the cut letter's joined form with a zero-width joiner before the "…".
                QString kept = shown.chopped(1);
                kept.remove(QChar(0x200D));
                EXPECT_TRUE(label.startsWith(kept)) << shown.toStdString();
            }
            EXPECT_EQ(field->toolTip(), cut ? label : QString()) << label.toStdString() << " floated " << floated;
        }
        field->setFixedWidth(2000);
        EXPECT_TRUE(test::waitUntil([&] { return field->shownLabel() == label; })) << field->shownLabel().toStdString();
        EXPECT_EQ(field->toolTip(), QString());
        // A tip the caller gave the field stays.
        field->setToolTip(QStringLiteral("راهنما"));
        field->setFixedWidth(130);
        QCoreApplication::processEvents();
        EXPECT_EQ(field->toolTip(), QStringLiteral("راهنما"));
    }
}

// A cut value keeps its "…" at its own end in the right-to-left field: after the last shown
// letter of a Latin name (at its right), after the last shown word of a Persian one (at its left).
TEST(ComboBox, ACutValueKeepsItsEllipsisAtItsOwnEnd)
{
    test::UiFixture ui;
    const QFont font;
    const QFontMetrics metrics(font);
    const QString ellipsis(QChar(0x2026));
    struct Case {
        QString name;
        QString firstWord;
        bool rightToLeft;
    };
    const Case cases[] = {
        {QString(QStringLiteral("Lipid Control Level 2 - Assayed Chemistry Serum ")).repeated(5).left(200),
         QStringLiteral("Lipid"), false},
        {QString(QStringLiteral("کنترل سرم انسانی سطح دو ")).repeated(9).left(200), QStringLiteral("کنترل"), true},
    };
    for (const Case &c : cases) {
        const QString shown = ComboBox::drawnText(metrics.elidedText(c.name, Qt::ElideRight, 200));
        ASSERT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
        EXPECT_TRUE(test::readsInOrder(shown, {c.firstWord, ellipsis}, c.rightToLeft, Qt::RightToLeft, font))
            << shown.toStdString();
    }
}

// The list of a drop-down cuts a long item with "…" and shows it whole in the tooltip of its row;
// a short item, or one with a tip of its own, shows no other tip.
// A narrow drop-down in a right-to-left window with its list open.
struct OpenList {
    explicit OpenList(const QStringList &items)
    {
        window.setLayoutDirection(Qt::RightToLeft);
        box = new ComboBox(&window);
        box->addItems(items);
        box->setFixedWidth(240);
        window.resize(300, 200);
    }
    ::testing::AssertionResult open()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return ::testing::AssertionFailure() << "window not shown";
        box->showPopup();
        list = box->view();
        if (!test::waitUntil([&] { return list->isVisible(); }))
            return ::testing::AssertionFailure() << "list not shown";
        return ::testing::AssertionSuccess();
    }
    QWidget window;
    ComboBox *box = nullptr;
    QAbstractItemView *list = nullptr;
};

TEST(ComboBox, ALongItemOfTheListIsWholeInTheTooltipOfItsRow)
{
    test::UiFixture ui;
    const QString longName = QString(QStringLiteral("Lyphochek کنترل سطح دو Level 2 ")).repeated(7).left(200);
    OpenList open({QStringLiteral("BUN"), longName, QStringLiteral("Glucose HK")});
    ComboBox *box = open.box;
    box->setItemData(2, QStringLiteral("تست قند"), Qt::ToolTipRole);
    ASSERT_TRUE(open.open());
    QAbstractItemView *list = open.list;
    const auto tipAt = [&](int row) {
        QToolTip::hideText();
        EXPECT_TRUE(test::waitUntil([] { return !QToolTip::isVisible(); }));
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QHelpEvent tip(QEvent::ToolTip, r.center(), list->viewport()->mapToGlobal(r.center()));
        QCoreApplication::sendEvent(list->viewport(), &tip);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(1), longName);
    EXPECT_EQ(tipAt(0), QString());
    EXPECT_EQ(tipAt(2), QStringLiteral("تست قند"));
    box->hidePopup();
    QToolTip::hideText();
}

// In a column narrower than its hint a paragraph label gets the height of all of its lines.
TEST(ParagraphLabel, ANarrowColumnGivesItTheHeightOfAllItsLines)
{
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    auto *label = new ParagraphLabel(QString(QStringLiteral("اقدام اصلاحی Recalibrated طولانی ")).repeated(12), &column);
    layout->addWidget(label);
    layout->addStretch(1);
    for (int width : {160, 320, 900}) {
        column.resize(width, 1200);
        column.show();
        layout->activate();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << width;
        EXPECT_LE(label->width(), width) << width;
    }
}

namespace {

struct FakeOpener : UrlOpener {
    bool browserWorks = true;
    QList<QUrl> opened;
    QList<QStringList> programs;
    bool openUrl(const QUrl &url) override
    {
        opened.push_back(url);
        return browserWorks;
    }
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        programs.push_back(QStringList{program} + arguments);
        throw std::runtime_error("no such program");
    }
};

} // namespace

TEST(DesignerSite, BrowserFirstThenTheFallbackAndNeverAFailure)
{
    installation::overrideDesignerUrlForTesting(QStringLiteral("https://designer.example/"));
    FakeOpener fake;
    UrlOpener::setForTesting(&fake);
    openDesignerSite();
    ASSERT_EQ(fake.opened.size(), 1);
    EXPECT_EQ(fake.opened[0].toString(), installation::designerUrl());
    EXPECT_TRUE(fake.programs.isEmpty());

    fake.browserWorks = false;
    EXPECT_NO_THROW(openDesignerSite());
    ASSERT_EQ(fake.programs.size(), 1);
    EXPECT_EQ(fake.programs[0], (QStringList{QStringLiteral("rundll32"), QStringLiteral("url.dll,FileProtocolHandler"),
                                             installation::designerUrl()}));

    // A tap on the designer's name opens the site; the line's tooltip is the address.
    fake.browserWorks = true;
    CreditFooter footer(true);
    footer.show();
    EXPECT_EQ(footer.toolTip(), installation::designerUrl());
    EXPECT_EQ(footer.text(), QStringLiteral("طراحی و توسعه توسط Sorivan"));
    QTest::mouseClick(footer.nameLabel(), Qt::LeftButton);
    EXPECT_EQ(fake.opened.size(), 3);
    UrlOpener::setForTesting(nullptr);
    installation::overrideDesignerUrlForTesting(QString());
}

TEST(DesignerSite, WithoutAnAddressTheNameIsNoLinkAndATapOpensNothing)
{
    installation::overrideDesignerUrlForTesting(QStringLiteral("  "));
    FakeOpener fake;
    fake.browserWorks = false;
    UrlOpener::setForTesting(&fake);
    openDesignerSite();
    CreditFooter footer(true);
    footer.show();
    QTest::mouseClick(footer.nameLabel(), Qt::LeftButton);
    // Neither the browser nor the fallback program is asked for anything.
    EXPECT_TRUE(fake.opened.isEmpty());
    EXPECT_TRUE(fake.programs.isEmpty());
    EXPECT_TRUE(footer.toolTip().isEmpty());
    EXPECT_NE(footer.nameLabel()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(footer.nameLabel()->styleSheet().contains(QStringLiteral("underline")));
    EXPECT_TRUE(footer.nameLabel()->styleSheet().contains(AppTheme::current().primary().name()));
    UrlOpener::setForTesting(nullptr);
    installation::overrideDesignerUrlForTesting(QString());
}

TEST(SnackBar, OneAtATimeWithItsColour)
{
    QWidget window;
    window.resize(800, 600);
    auto *inner = new QWidget(&window);
    window.show();
    SnackBar::show(inner, QStringLiteral("اول"), colors::error);
    SnackBar *second = SnackBar::show(inner, QStringLiteral("دوم"));
    ASSERT_EQ(SnackBar::current(&window), second);
    EXPECT_EQ(second->message(), QStringLiteral("دوم"));
    EXPECT_FALSE(second->color().has_value());
    EXPECT_EQ(second->background(), AppTheme::current().snackDefault());
    EXPECT_LE(second->geometry().bottom(), window.height());
    EXPECT_TRUE(test::waitUntil([&] { return SnackBar::current(&window) == nullptr; }, SnackBar::displayMs + 3000));
}

TEST(SharedPieces, CardSectionHeaderEmptyStateAndDrawer)
{
    QWidget window;
    window.resize(800, 600);
    int taps = 0;
    auto *card = new AppCard(new QLabel(QStringLiteral("محتوا")), 14, &window);
    card->setOnTap([&] { ++taps; });
    card->setGeometry(10, 10, 200, 80);
    auto *header = new SectionHeader(QStringLiteral("تنظیمات"), QString(), QStringLiteral("settings"),
                                     {new QPushButton(QStringLiteral("ذخیره"))}, &window);
    auto *button = new QPushButton(QStringLiteral("افزودن"));
    auto *empty = new EmptyState(QStringLiteral("inbox"), QStringLiteral("موردی نیست"), button, &window);
    window.show();
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(card->body()->contentsMargins().left(), 14);
    EXPECT_EQ(header->title(), QStringLiteral("تنظیمات"));
    EXPECT_EQ(empty->action(), button);
    EXPECT_EQ(button->parentWidget(), empty);

    SideDrawer drawer(&window);
    drawer.setContent(new QLabel(QStringLiteral("فهرست")));
    drawer.open();
    EXPECT_TRUE(drawer.isOpen());
    ASSERT_TRUE(test::waitUntil([&] { return drawer.panel()->geometry().right() == window.width() - 1; }));
    // A tap on the shade closes it.
    QTest::mouseClick(&drawer, Qt::LeftButton, {}, QPoint(20, 300));
    EXPECT_FALSE(drawer.isOpen());
    EXPECT_TRUE(test::waitUntil([&] { return drawer.isHidden(); }));
}

TEST(TextField, LabelFloatsWithContentOrFocusAndErrorsShowBelow)
{
    QWidget window;
    auto *field = new TextField(QStringLiteral("نام کاربری"), QStringLiteral("person"), &window);
    window.show();
    EXPECT_FALSE(field->isLabelFloating());
    field->setText(QStringLiteral("admin"));
    EXPECT_TRUE(field->isLabelFloating());
    field->setText(QString());
    EXPECT_FALSE(field->isLabelFloating());
    field->setError(QStringLiteral("الزامی"));
    EXPECT_EQ(field->error(), QStringLiteral("الزامی"));
    field->setError(QString());
    EXPECT_TRUE(field->error().isEmpty());
}

// The wheel over a drop-down, spin box or date field the user has not taken up scrolls the page;
// only a focused field takes it.
TEST(WheelGuard, AnUnfocusedFieldKeepsItsValueAndThePageScrolls)
{
    QWidget window;
    window.resize(400, 300);
    auto *col = new QVBoxLayout(&window);
    auto *elsewhere = new QLineEdit(&window);
    col->addWidget(elsewhere);
    auto *scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    auto *combo = new ComboBox(content);
    combo->addItems({QStringLiteral("الف"), QStringLiteral("ب"), QStringLiteral("ج")});
    auto *plain = new QComboBox(content);
    plain->addItems({QStringLiteral("یک"), QStringLiteral("دو")});
    auto *spin = new QSpinBox(content);
    spin->setRange(0, 100);
    spin->setValue(50);
    auto *date = new QDateEdit(QDate(2024, 3, 20), content);
    inner->addWidget(combo);
    inner->addWidget(plain);
    inner->addWidget(spin);
    inner->addWidget(date);
    inner->addSpacing(2000);
    scroll->setWidget(content);
    col->addWidget(scroll);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    elsewhere->setFocus();
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    auto turn = [](QWidget *w, int steps) {
        const QPoint at(w->width() / 2, w->height() / 2);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    for (QWidget *field : std::initializer_list<QWidget *>{combo, plain, spin, date}) {
        // Qt would give these fields focus on a wheel turn and let the same turn change them.
        EXPECT_NE(field->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
        const int before = bar->value();
        turn(field, 1);
        EXPECT_GT(bar->value(), before) << field->metaObject()->className();
    }
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(plain->currentIndex(), 0);
    EXPECT_EQ(spin->value(), 50);
    EXPECT_EQ(date->date(), QDate(2024, 3, 20));

    // Taken up by the user: the wheel changes it as always.
    spin->setFocus();
    turn(spin, -1);
    EXPECT_EQ(spin->value(), 51);
}

// A dialog is a sheet over its main window: frameless, centred over the window, inside it, the
// window behind dimmed while it is open (once, also under a dialog opened from a dialog).
TEST(Sheet, ADialogIsCentredOverItsDimmedWindowAndFitsInsideIt)
{
    QWidget window;
    window.resize(900, 600);
    auto *page = new QLabel(QStringLiteral("صفحه"), &window);
    page->resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto backdrops = [&] {
        int shown = 0;
        for (QWidget *w : window.findChildren<QWidget *>(QStringLiteral("sheetBackdrop"), Qt::FindDirectChildrenOnly))
            shown += w->isVisible() ? 1 : 0;
        return shown;
    };
    auto *dialog = new FormDialog(QStringLiteral("عنوان"), 420, QStringLiteral("ذخیره"), &window);
    // Far more content than the window is high: the body scrolls, the sheet stays inside.
    for (int i = 0; i < 40; ++i)
        dialog->body()->addWidget(new QLabel(QStringLiteral("سطر %1").arg(i), dialog));
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(backdrops(), 0);
    dialog->open();
    EXPECT_TRUE(test::waitUntil([&] { return dialog->isVisible() && dialog->height() > 100; }));
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(backdrops(), 1);
    EXPECT_TRUE(dialog->isModal());
    const QRect host(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect sheet(dialog->pos(), dialog->size());
    EXPECT_TRUE(host.contains(sheet)) << sheet.height();
    EXPECT_NEAR(sheet.center().x(), host.center().x(), 1);

    // A dialog from the dialog shares the dimmed layer.
    auto *inner = new FormDialog(QStringLiteral("دوم"), 300, QStringLiteral("تأیید"), dialog);
    inner->open();
    EXPECT_TRUE(test::waitUntil([&] { return inner->isVisible(); }));
    EXPECT_EQ(backdrops(), 1);
    inner->closeButton()->click();
    EXPECT_FALSE(inner->isVisible());
    EXPECT_EQ(inner->result(), QDialog::Rejected);
    EXPECT_EQ(backdrops(), 1);

    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(backdrops(), 0);
    delete dialog;
}

// Each paragraph of a multi-line field stands at the side its own direction reads from.
TEST(TextArea, PersianParagraphsAtTheRightLatinOnesAtTheLeft)
{
    QWidget window;
    window.resize(500, 300);
    auto *area = new TextArea(&window);
    area->resize(480, 200);
    window.show();
    area->setPlainText(QStringLiteral("کالیبراسیون مجدد\nRecalibrated\n۲ بار تکرار شد"));
    test::waitUntil([] { return false; }, 50);
    QList<double> starts, ends;
    for (QTextBlock b = area->document()->begin(); b.isValid(); b = b.next()) {
        const QRectF line = b.layout()->lineAt(0).naturalTextRect();
        starts << line.left();
        ends << line.right();
    }
    ASSERT_EQ(starts.size(), 3);
    const double width = area->document()->textWidth();
    EXPECT_GT(ends[0], width - 20);
    EXPECT_LT(starts[1], 20);
    EXPECT_GT(ends[2], width - 20);
}

TEST(DeferredRebuild, RunsOnceOnTheEventLoopAndNeverAfterItsOwner)
{
    // Many requests before the loop comes round make one rebuild, and none runs at once.
    auto owner = std::make_unique<QWidget>();
    int runs = 0;
    DeferredRebuild rebuild(owner.get(), [&] { ++runs; });
    rebuild.request();
    rebuild.request();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(rebuild.isPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(rebuild.isPending());
    // A request after the rebuild is a new one.
    rebuild.request();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);

    // The owner gone before the loop: nothing runs, also not on a later request.
    rebuild.request();
    owner.reset();
    QCoreApplication::processEvents();
    rebuild.request();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);

    // The helper gone before the loop, its owner still there: nothing runs either.
    QWidget survivor;
    int survivorRuns = 0;
    {
        DeferredRebuild shortLived(&survivor, [&] { ++survivorRuns; });
        shortLived.request();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(survivorRuns, 0);
}

namespace {

// A page of a scroll area: cards above (that an action can make taller) and rows under them.
struct ScrolledPage {
    QScrollArea area;
    QWidget *content = nullptr;
    QWidget *above = nullptr;
    QList<QWidget *> rows;
    ScrollKeeper *keeper = nullptr;

    ScrolledPage()
    {
        area.resize(400, 300);
        area.setWidgetResizable(true);
        content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        above = new QWidget(content);
        above->setFixedHeight(100);
        col->addWidget(above);
        for (int i = 0; i < 20; ++i) {
            auto *row = new QLabel(QStringLiteral("سطر %1").arg(i), content);
            row->setObjectName(QStringLiteral("row-%1").arg(i));
            row->setFixedHeight(50);
            col->addWidget(row);
            rows << row;
        }
        col->addStretch(1);
        area.setWidget(content);
        keeper = new ScrollKeeper(&area);
        area.show();
    }
    int onScreen(QWidget *w) const { return w->mapTo(area.viewport(), QPoint(0, 0)).y(); }
    QScrollBar *bar() const { return area.verticalScrollBar(); }
};

} // namespace

// After an action on a row, the row stays where it is on the screen while the cards above it
// grow or shrink and while the rows are made anew.
TEST(ScrollKeeper, TheRowActedOnStaysWhereItIsOnTheScreen)
{
    struct Case {
        const char *name;
        int aboveAfter;     // the height the cards above take with the reload
        bool rowsMadeAnew;  // the reload hides the rows for a moment and shows them again
    };
    const Case cases[] = {
        {"cards above grow", 420, false},
        {"cards above shrink", 20, false},
        {"rows hidden for a moment", 100, true},
        {"both", 300, true},
    };
    for (const Case &c : cases) {
        ScrolledPage page;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
        page.bar()->setValue(400);
        QWidget *row = page.rows[8];
        const int before = page.onScreen(row);
        bool done = false;
        // The action: a moment of work, then the reload of the page in two steps.
        startDetached(ScrollKeeper::keepingPlace(&page.area, page.keeper->placeOf(row), [&]() -> QCoro::Task<> {
            QTimer wait;
            wait.setSingleShot(true);
            wait.start(20);
            co_await &wait;
            if (c.rowsMadeAnew) {
                for (QWidget *r : page.rows)
                    r->hide();
            }
            page.above->setFixedHeight(c.aboveAfter);
            wait.start(20);
            co_await &wait;
            for (QWidget *r : page.rows)
                r->show();
            done = true;
        }));
        EXPECT_TRUE(page.keeper->holding()) << c.name;
        ASSERT_TRUE(test::waitUntil([&] { return done; })) << c.name;
        EXPECT_TRUE(test::waitUntil([&] { return !page.keeper->holding(); })) << c.name;
        EXPECT_NEAR(page.onScreen(row), before, 2) << c.name;
    }
}

TEST(ScrollKeeper, TheUserScrollingEndsTheHoldAndAPlainReloadKeepsTheDistance)
{
    ScrolledPage page;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
    page.bar()->setValue(300);
    page.keeper->hold(page.keeper->placeOf(page.rows[6]));
    ASSERT_TRUE(page.keeper->holding());
    page.bar()->setValue(350);  // the user scrolls
    EXPECT_FALSE(page.keeper->holding());
    page.above->setFixedHeight(400);
    test::waitUntil([] { return false; }, 60);
    EXPECT_EQ(page.bar()->value(), 350);

    // A hold on a row that is not shown holds nothing.
    page.rows[3]->hide();
    page.keeper->hold(page.keeper->placeOf(page.rows[3]));
    EXPECT_FALSE(page.keeper->holding());
}

// A name in a dialog's title is cut with "…" and whole in the tooltip; the close button stays.
TEST(FormDialog, ALongNameInTheTitleIsCutAndWholeInItsTooltip)
{
    QWidget window;
    window.resize(900, 600);
    window.show();
    const QString title = QStringLiteral("ویرایش سرم کنترل «") + QString(200, QLatin1Char('N')) + QStringLiteral("»");
    auto *dialog = new FormDialog(title, 420, QStringLiteral("ذخیره"), &window);
    dialog->open();
    ASSERT_TRUE(test::waitUntil([&] { return dialog->isVisible() && dialog->titleLabel()->width() > 0; }));
    auto *label = qobject_cast<ElidedLabel *>(dialog->titleLabel());
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isElided());
    EXPECT_TRUE(label->text().contains(QStringLiteral("…")));
    EXPECT_EQ(label->toolTip(), title);
    EXPECT_TRUE(dialog->rect().contains(dialog->closeButton()->geometry()));
    EXPECT_LE(label->geometry().right(), dialog->width());

    auto *shortOne = new FormDialog(QStringLiteral("سرم جدید"), 420, QStringLiteral("ذخیره"), &window);
    shortOne->open();
    ASSERT_TRUE(test::waitUntil([&] { return shortOne->isVisible(); }));
    EXPECT_EQ(shortOne->titleLabel()->text(), QStringLiteral("سرم جدید"));
    EXPECT_TRUE(shortOne->titleLabel()->toolTip().isEmpty());
    delete shortOne;
    delete dialog;
}

// While its action runs, a button keeps its width and its ring turns where the icon stood,
// clear of the button's edges.
TEST(BusyButton, KeepsItsWidthWithTheRingInPlaceOfTheIcon)
{
    AppTheme::apply(AppTheme::light());  // the theme's button padding
    for (Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        QWidget host;
        host.setLayoutDirection(direction);
        auto *button = new QPushButton(QStringLiteral("تولید و چاپ/ذخیره PDF"), &host);
        BusyButton busy(button, QStringLiteral("picture_as_pdf"), Qt::white, Qt::white);
        button->resize(button->sizeHint());
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const int width = button->sizeHint().width();
        busy.setBusy(true);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->sizeHint().width(), width);
        ProgressRing *ring = busy.ring();
        EXPECT_TRUE(ring->isVisible());
        const QRect r = ring->geometry();
        EXPECT_GE(r.left(), 8);
        EXPECT_LE(r.right(), button->width() - 8);
        // At the start of the text: the right half in a right-to-left window, else the left.
        if (direction == Qt::RightToLeft)
            EXPECT_GT(r.center().x(), button->width() / 2);
        else
            EXPECT_LT(r.center().x(), button->width() / 2);
        busy.setBusy(false);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(ring->isVisible());
        EXPECT_EQ(button->sizeHint().width(), width);
    }
}

// Choosing a tab (drawn heavier) never widens the bar; where the bar is too narrow, labels are
// cut with "…" and whole in the tooltip, and no scroll arrows lie over them.
TEST(TabBar, ChoosingATabKeepsEveryWidthAndANarrowBarCutsWithAnEllipsis)
{
    const QStringList labels{"Repeatability", "Linearity",  "Cellcounter Linearity", "Bias & TE & Sigma",
                             "Regression",    "ELISA Check", "T-Test"};
    AppTheme::apply(AppTheme::light());  // the chosen tab is drawn heavier by the theme
    QWidget host;
    auto *bar = new TabBar(labels, &host);
    host.resize(1000, 60);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QList<int> widths;
    for (int i = 0; i < bar->count(); ++i)
        widths << bar->tabSizeHint(i).width();
    const int total = bar->sizeHint().width();
    for (int chosen = 0; chosen < bar->count(); ++chosen) {
        bar->setCurrentIndex(chosen);
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_NEAR(bar->tabSizeHint(i).width(), widths[i], 1) << chosen << " " << i;
        EXPECT_NEAR(bar->sizeHint().width(), total, bar->count()) << chosen;
    }
    for (int i = 0; i < bar->count(); ++i) {
        EXPECT_EQ(bar->label(i), labels[i]);
        EXPECT_EQ(bar->tabToolTip(i), labels[i]);
    }
    EXPECT_FALSE(bar->usesScrollButtons());
    EXPECT_EQ(bar->elideMode(), Qt::ElideRight);
}

// The open list cuts a long item inside its row, with its "…" at the item's own end: at the right
// of a Latin name, at the left of a Persian one. Judged on the painted row: the end that holds
// the "…" has ink only as tall as its dots, the other end holds a whole letter.
TEST(ComboBox, TheOpenListCutsALongItemAtItsOwnEnd)
{
    test::UiFixture ui;
    const QString latin = QString(QStringLiteral("Lipid Control Level 2 - Assayed Chemistry Serum ")).repeated(5).left(200);
    const QString persian = QString(QStringLiteral("کنترل سرم انسانی سطح دو ")).repeated(9).left(200);
    OpenList open({QStringLiteral("BUN"), latin, persian});
    ASSERT_TRUE(open.open());
    QAbstractItemView *list = open.list;
    QCoreApplication::processEvents();
    const QImage shot = list->viewport()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    struct Case {
        int row;
        bool ellipsisAtRight;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        const QRect rect = list->visualRect(list->model()->index(c.row, 0));
        EXPECT_LE(rect.width(), list->viewport()->width()) << c.row;
        const QRect row = QRect(rect.topLeft() * ratio, rect.size() * ratio).intersected(shot.rect());
        const QRgb paper = shot.pixel(row.left() + 1, row.top() + 1);
        const auto ink = [&](int x, int y) {
            const QRgb p = shot.pixel(x, y);
            return std::abs(qGray(p) - qGray(paper)) > 60;
        };
        int left = -1, right = -1;
        for (int x = row.left(); x <= row.right(); ++x)
            for (int y = row.top(); y <= row.bottom(); ++y)
                if (ink(x, y)) {
                    if (left < 0)
                        left = x;
                    right = x;
                    break;
                }
        ASSERT_GE(left, 0) << c.row;
        const auto inkHeight = [&](int from, int to) {
            int top = row.bottom(), bottom = row.top();
            for (int x = from; x <= to; ++x)
                for (int y = row.top(); y <= row.bottom(); ++y)
                    if (ink(x, y)) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            return std::max(0, bottom - top + 1);
        };
        const int band = int(3 * ratio);
        const int atLeft = inkHeight(left, left + band);
        const int atRight = inkHeight(right - band, right);
        const int dots = int(3 * ratio);
        EXPECT_LE(c.ellipsisAtRight ? atRight : atLeft, dots) << "row " << c.row << ": no \"…\" at its end";
        EXPECT_GT(c.ellipsisAtRight ? atLeft : atRight, dots) << "row " << c.row << ": no whole letter at its start";
    }
    open.box->hidePopup();
}

// A tooltip shows a typed name as it stands, also one that looks like markup ("<b>", "<A>"): the
// tooltip would take it for rich text and drop its tags. Judged on what the tooltip's label shows.
TEST(Tooltips, ANameThatLooksLikeMarkupIsShownAsTyped)
{
    test::UiFixture ui;
    const QString names[] = {
        QString(QStringLiteral("<b>Lot</b> A & B ")).repeated(12).trimmed(),
        QString(QStringLiteral("<A> کنترل سطح دو ")).repeated(12).trimmed(),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto *layout = new QVBoxLayout(&window);
        auto *elided = new ElidedLabel(name, &window);
        auto *cell = new CellLabel(name, &window);
        auto *chip = new Chip(name, {}, &window);
        auto *box = new ComboBox(&window);
        box->addItem(name);
        for (QWidget *w : std::initializer_list<QWidget *>{elided, cell, chip, box}) {
            w->setMaximumWidth(160);
            layout->addWidget(w);
        }
        window.resize(200, 220);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (QWidget *w : std::initializer_list<QWidget *>{elided, cell, chip, box}) {
            QToolTip::hideText();
            ASSERT_TRUE(test::waitUntil([] { return !QToolTip::isVisible(); }));
            const QPoint at = w->rect().center();
            QHelpEvent tip(QEvent::ToolTip, at, w->mapToGlobal(at));
            QCoreApplication::sendEvent(w, &tip);
            EXPECT_EQ(test::shownToolTip(), name) << w->metaObject()->className();
        }
        QToolTip::hideText();
    }
}

// A chip and a drop-down draw a line joined from parts from the right whatever letters its parts
// hold, and a typed name by its own letters: a Latin one from the left, one with a Persian letter
// from the right. Judged by where the text layout puts the pieces of what each draws.
TEST(JoinedLines, AChipAndADropDownDrawAJoinedLineFromTheRight)
{
    test::UiFixture ui;
    struct Case {
        QString text;
        QStringList pieces;
        bool rightToLeft;
    };
    const Case cases[] = {
        {joinedParts({QStringLiteral("ABC-123"), QStringLiteral("1405/07/05")}),
         {QStringLiteral("ABC-123"), QStringLiteral("\u2022"), QStringLiteral("1405/07/05")}, true},
        {joinedParts({QStringLiteral("Glucose"), QStringLiteral("mg/dL")}),
         {QStringLiteral("Glucose"), QStringLiteral("\u2022"), QStringLiteral("mg/dL")}, true},
        {QStringLiteral("Glucose 2"), {QStringLiteral("Glucose"), QStringLiteral("2")}, false},
        {QStringLiteral("HDL کلسترول"), {QStringLiteral("HDL"), QStringLiteral("کلسترول")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(withoutDirectionMarks(c.text).toStdString());
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto *chip = new Chip(c.text, {}, &window);
        chip->resize(400, chip->sizeHint().height());
        window.resize(420, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_EQ(chip->shownText(), c.text);
        EXPECT_TRUE(test::readsInOrder(chip->drawnText(), c.pieces, c.rightToLeft, Qt::RightToLeft, chip->font())) << "chip";
        EXPECT_TRUE(test::readsInOrder(ComboBox::drawnText(c.text), c.pieces, c.rightToLeft, Qt::RightToLeft, chip->font()))
            << "drop-down";
    }
}
