/*
 * Turns a path's bytes into a strict file URL and passes it either to the function set by setOpen,
 * kept in one function-local static, or to the desktop.
 */
#include "opener.h"

#include <QDesktopServices>

namespace Ferolin {

namespace {

DocumentOpener::Open &replacement()
{
    static DocumentOpener::Open open;
    return open;
}

} // namespace

void DocumentOpener::openFile(const QByteArray &path)
{
    const QUrl url = QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
    if (replacement())
        replacement()(url);
    else
        QDesktopServices::openUrl(url); // starts the application detached
}

void DocumentOpener::setOpen(Open open)
{
    replacement() = std::move(open);
}

} // namespace Ferolin
