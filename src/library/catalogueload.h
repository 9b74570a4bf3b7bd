#pragma once

#include "loadbar.h"

#include <QString>

#include <functional>

namespace Ferolin {

class BackgroundRead;
class Windows;

// Runs action once the catalogue's books are in (at once when they are),
// through the error guard under headline. Meanwhile the library tab shows how
// far the read has got; see BackgroundRead::whenReady for the order and the
// key.
void whenCatalogueReady(Windows &windows, QObject *context, const QString &key, const QString &headline,
                        std::function<void()> action);
// As whenCatalogueReady, and then once the catalogue's grid shows what was
// last searched for (a typed title search still reading its titles is waited
// for): for what acts on the books shown or the current book.
void whenBooksShown(Windows &windows, QObject *context, const QString &key, const QString &headline,
                    std::function<void()> action);

// The strip above the library's pages while the catalogue is read in the
// background: "Wczytywanie katalogu… N%", and after a failure (told once, in
// the error box) its words with "Spróbuj ponownie". Hidden once the books
// are in.
class CatalogueLoadBar : public LoadBar
{
    Q_OBJECT

public:
    CatalogueLoadBar(BackgroundRead *read, QWidget *parent = nullptr);
};

} // namespace Ferolin
