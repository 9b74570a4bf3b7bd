#include "look.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>

static void initResources()
{
    // The style sheet lives in this static library's resources.
    Q_INIT_RESOURCE(look);
}

namespace Ferolin {

namespace {

// Fusion, but the main tab strip runs into the window's edge without the
// light base line that Fusion draws under a tab bar, and a focused button
// shows its focus by its border alone (the style sheet's), not also by a box
// drawn around its caption.
class CalmStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameTabBarBase && widget
            && (widget->objectName() == QLatin1String("fdf") || widget->objectName() == QLatin1String("fdfTabs")))
            return;
        if (element == PE_FrameFocusRect && qobject_cast<const QPushButton *>(widget))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

void installPolishTranslations(QApplication &app)
{
    // Every widget made from now on takes its month and day names, numbers
    // and sizes from here, not from the system's language.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // A desktop's own file dialog would speak the desktop's language.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

void installLook(QApplication &app)
{
    initResources();
    QApplication::setStyle(new CalmStyle(QStyleFactory::create(QStringLiteral("Fusion"))));

    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xf2, 0xf4, 0xf7));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf8, 0xfb));
    palette.setColor(QPalette::Highlight, QColor(0x3a, 0x6e, 0xa5));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Button, QColor(0xf7, 0xf9, 0xfb));
    QApplication::setPalette(palette);

    // Without a desktop that names an icon theme, file types still get their
    // icons from the common one.
    const QString theme = QIcon::themeName();
    if ((theme.isEmpty() || theme == QLatin1String("hicolor")) && !QIcon::hasThemeIcon(QStringLiteral("text-x-generic")))
        QIcon::setThemeName(QStringLiteral("Adwaita"));

    QFile sheet(QStringLiteral(":/look/ferolin.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

} // namespace Ferolin
