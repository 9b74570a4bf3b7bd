/*
 * Builds pages of memos, each bound to one column of DataSource12 and shown under a caption strip.
 * A single InPlaceEditing over `tbhp` watches every memo of a page, and settle hands the pending
 * text to it. The three factory functions at the end fix each page's object name and its captions,
 * columns, memo names and heights.
 */
#include "textspage.h"

#include "dataedits.h"
#include "datamodule.h"
#include "inplaceediting.h"
#include "windows.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

namespace {
// The two lower memos of the statute page.
constexpr int lowerMemoHeight = 120;
} // namespace

TextsPage::TextsPage(Windows &windows, const QString &name, const QList<Text> &texts, QWidget *parent)
    : QWidget(parent)
    , m_editing(new InPlaceEditing(windows, windows.ndb->tbhp, this))
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    for (const Text &text : texts) {
        auto *label = new QLabel(text.caption, this);
        label->setProperty("role", QStringLiteral("captionStrip"));
        auto *memo = new DataMemo(windows.ndb->DataSource12, text.column, this);
        memo->setObjectName(text.memoName);
        memo->setWordWrap(false);
        label->setBuddy(memo);
        // Every memo is watched, so leaving any of them stores its text.
        m_editing->watch(memo);
        // Only a positive height fixes the memo's size. A height of 0 leaves it free to grow.
        if (text.height > 0)
            memo->setFixedHeight(text.height);
        // The layout is still empty before the first caption, so the spacing of 8 goes between
        // blocks only, never above the first.
        if (layout->count() > 0)
            layout->addSpacing(8);
        layout->addWidget(label);
        // A memo of height 0 gets stretch 1 and takes the height the others leave. On the statute
        // page, for example, STATUT fills the page above SUGESTIE and NOTATKI, which are 120 each.
        layout->addWidget(memo, text.height > 0 ? 0 : 1);
    }
}

void TextsPage::settle()
{
    // Any error of the data layer passes to the caller unchanged.
    m_editing->settle();
}

TextsPage *makeStatutePage(Windows &windows, QWidget *parent)
{
    // The statute page is the only one with several memos: one stretching and two of
    // lowerMemoHeight.
    return new TextsPage(windows, QStringLiteral("AdvOfficePager41"),
                         {{QStringLiteral("  Statut szkoły"), QStringLiteral("STATUT"), QStringLiteral("DBAdvMemo5"), 0},
                          {QStringLiteral("  Sugestie zmian"), QStringLiteral("SUGESTIE"), QStringLiteral("DBAdvMemo4"),
                           lowerMemoHeight},
                          {QStringLiteral("  Notatki"), QStringLiteral("NOTATKI"), QStringLiteral("DBAdvMemo3"),
                           lowerMemoHeight}},
                         parent);
}

TextsPage *makeSafetyPage(Windows &windows, QWidget *parent)
{
    return new TextsPage(windows, QStringLiteral("AdvOfficePager42"),
                         {{QStringLiteral("  Regulamin BHP"), QStringLiteral("BHP"), QStringLiteral("DBAdvMemo6"), 0}},
                         parent);
}

TextsPage *makeCouncilRulesPage(Windows &windows, QWidget *parent)
{
    return new TextsPage(windows, QStringLiteral("AdvOfficePager51"),
                         {{QStringLiteral("  Regulamin Rady"), QStringLiteral("REGRADY"), QStringLiteral("DBAdvMemo7"), 0}},
                         parent);
}

} // namespace Ferolin
