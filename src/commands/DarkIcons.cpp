/*
 * Swaps action icons for lightened copies while the look is dark and puts the earlier ones back
 * when it turns light. Two dynamic properties on an action hold the state: the icon it had, and
 * the cache key of the copy shown in its place. follow() walks the actions of existing widgets,
 * and an application-wide event filter handles actions added or changed later.
 */
#include "commands/DarkIcons.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace {
const char *const kOriginal = "dbeLightIcon";
const char *const kShown = "dbeDarkIconKey";

QImage lightenedImage(QImage image)
{
    // ARGB32 is not premultiplied, so each QRgb holds the true colour even where a pixel is half
    // transparent.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            QColor c = QColor::fromRgba(line[x]);
            float h = 0, s = 0, l = 0, a = 0;
            c.getHslF(&h, &s, &l, &a);
            // Only the dark half is mirrored: lightness 0.2 becomes 0.8, while 0.5 and above stays
            // as it is.
            if (l < 0.5f) {
                c.setHslF(h, s, 1.0f - l, a);
                line[x] = c.rgba();
            }
        }
    }
    return image;
}

void showDark(QAction *action)
{
    const QIcon icon = action->icon();
    // A matching key means the icon shown is already our copy; lightening it again would replace
    // the kept original with that copy.
    if (icon.isNull() || action->property(kShown).toLongLong() == icon.cacheKey())
        return;
    const QIcon dark = DarkIcons::lightened(icon);
    action->setProperty(kOriginal, QVariant::fromValue(icon));
    // Both properties must be set before setIcon(), whose ActionChanged event leads the filter
    // back here; the stored key ends that second pass.
    action->setProperty(kShown, dark.cacheKey());
    action->setIcon(dark);
}

void showLight(QAction *action)
{
    const QVariant original = action->property(kOriginal);
    if (!original.isValid())
        return;
    // If the action was given another icon meanwhile, the keys differ and that newer icon stays.
    const bool stillOurs = action->property(kShown).toLongLong() == action->icon().cacheKey();
    action->setProperty(kOriginal, QVariant());
    action->setProperty(kShown, QVariant());
    if (stillOurs)
        action->setIcon(original.value<QIcon>());
}

// Meets the actions added to widgets, and icons changed, while the look is dark.
class Follower : public QObject
{
public:
    bool dark = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (dark
            && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged)) {
            if (QAction *a = static_cast<QActionEvent *>(event)->action())
                showDark(a);
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<Follower> g_follower;
} // namespace

namespace DarkIcons {

QIcon lightened(const QIcon &icon)
{
    if (icon.isNull())
        return icon;
    QList<QSize> sizes = icon.availableSizes();
    // An icon may list no sizes, so these three are always tried.
    for (const QSize &s : {QSize(16, 16), QSize(22, 22), QSize(32, 32)}) {
        if (!sizes.contains(s))
            sizes << s;
    }
    QIcon out;
    for (const QSize &size : sizes) {
        for (QIcon::State state : {QIcon::Off, QIcon::On}) {
            const QPixmap pix = icon.pixmap(size, QIcon::Normal, state);
            if (pix.isNull())
                continue;
            QPixmap light = QPixmap::fromImage(lightenedImage(pix.toImage()));
            light.setDevicePixelRatio(pix.devicePixelRatio());
            out.addPixmap(light, QIcon::Normal, state);
        }
    }
    return out;
}

void follow(bool dark)
{
    if (!g_follower) {
        g_follower = new Follower;
        g_follower->setParent(qApp);
        qApp->installEventFilter(g_follower);
    }
    // Set before the loop, so that the filter ignores the changes showLight() makes.
    g_follower->dark = dark;
    const auto widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        for (QAction *a : w->actions())
            dark ? showDark(a) : showLight(a);
    }
}

QIcon original(const QAction *action)
{
    const QVariant kept = action->property(kOriginal);
    return kept.isValid() ? kept.value<QIcon>() : action->icon();
}

} // namespace DarkIcons
