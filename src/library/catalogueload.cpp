/*
 * Defers work until the catalogue's background read is done, and for whenBooksShown also until the
 * library page's search has settled; it also sets the catalogue load bar's texts. whenBooksShown
 * layers on whenCatalogueReady, which hands off to whenRead.
 */
#include "catalogueload.h"

#include "backgroundread.h"
#include "cataloguesearch.h"
#include "datamodule.h"
#include "errorbox.h"
#include "librarypage.h"
#include "windows.h"

namespace Ferolin {

namespace {

const QString failureHeadline = QStringLiteral("Nie udało się wczytać katalogu książek.");

} // namespace

void whenCatalogueReady(Windows &windows, QObject *context, const QString &key, const QString &headline,
                        std::function<void()> action)
{
    whenRead(windows.ndb->catalogueRead(), context, key, headline, std::move(action));
}

void whenBooksShown(Windows &windows, QObject *context, const QString &key, const QString &headline,
                    std::function<void()> action)
{
    whenCatalogueReady(windows, context, key, headline, [&windows, context, key, headline, action = std::move(action)] {
        // Without a made library page there is no search to wait for, so action runs as soon as
        // the read is done.
        CatalogueSearch *search = windows.libraryPage.made() ? windows.libraryPage.made()->search() : nullptr;
        if (!search) {
            action();
            return;
        }
        // A still-waiting action under the same non-empty key is replaced, so repeated calls run
        // once.
        search->whenSettled(context, [headline, action] { guard(headline, action); }, key);
    });
}

CatalogueLoadBar::CatalogueLoadBar(BackgroundRead *read, QWidget *parent)
    : LoadBar(read, QStringLiteral("catalogue"), Failures::Reported, parent)
{
    setTexts(QStringLiteral("Wczytywanie katalogu… %1%"), failureHeadline);
}

} // namespace Ferolin
