// Draws the pictures the windows share: the background photograph (a calm landscape,
// 1155 × 910, JPEG) and the program's icon (red pens, 32 × 32, 256 colours); and, given a second
// folder, the icon for the desktop's menu at the sizes of the icon theme (corvelle-16.png …
// corvelle-256.png, full colour).
// Usage: make_pictures OUTPUT_FOLDER [ICON_FOLDER]
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRadialGradient>
#include <cstdio>

static QImage background()
{
    QImage image(1155, 910, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 910);
    sky.setColorAt(0.0, QColor(0xdc, 0xea, 0xf4));
    sky.setColorAt(0.55, QColor(0xf6, 0xf1, 0xe4));
    sky.setColorAt(1.0, QColor(0xf4, 0xe9, 0xd2));
    p.fillRect(image.rect(), sky);

    QRadialGradient sun(880, 170, 260);
    sun.setColorAt(0.0, QColor(255, 250, 235, 200));
    sun.setColorAt(1.0, QColor(255, 250, 235, 0));
    p.fillRect(image.rect(), sun);

    auto hill = [&](int base, int amplitude, double phase, QColor colour) {
        QPainterPath path(QPointF(0, 910));
        for (int x = 0; x <= 1155; x += 15) {
            const double y = base - amplitude * (0.6 * std::sin(x / 210.0 + phase) + 0.4 * std::sin(x / 97.0 + 2 * phase));
            path.lineTo(x, y);
        }
        path.lineTo(1155, 910);
        path.closeSubpath();
        p.fillPath(path, colour);
    };
    hill(560, 40, 0.3, QColor(0xd9, 0xe4, 0xd6));
    hill(650, 35, 1.7, QColor(0xcf, 0xdf, 0xcb));
    hill(760, 28, 2.9, QColor(0xdd, 0xe6, 0xc9));

    // A faint grain, so that it reads as a photograph rather than flat colour.
    QRandomGenerator random(20020401);
    for (int i = 0; i < 60000; ++i) {
        const int x = random.bounded(1155), y = random.bounded(910);
        QColor c = image.pixelColor(x, y);
        const int d = random.bounded(-6, 7);
        c.setRgb(qBound(0, c.red() + d, 255), qBound(0, c.green() + d, 255), qBound(0, c.blue() + d, 255));
        image.setPixelColor(x, y, c);
    }
    return image;
}

// Drawn on a 32-unit grid and scaled, so that each size is drawn rather than enlarged. From
// 48 px on, the sheet shows the ruled lines of a diary page, which would blur at smaller sizes.
static QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double unit = size / 32.0;
    p.scale(unit, unit);
    // The sheet's edge stays one pixel wide at every size.
    p.setBrush(QColor(0xff, 0xf8, 0xe8));
    p.setPen(QPen(QColor(0xc8, 0xb8, 0x90), 1.0 / unit));
    const double inset = 1.0 + 0.5 / unit;
    p.drawRoundedRect(QRectF(inset, inset, 32 - 2 * inset, 32 - 2 * inset), 4, 4);
    if (size >= 48) {
        p.setPen(QPen(QColor(0xb8, 0xcc, 0xe0), 1.0 / unit));
        for (double y = 8; y < 29; y += 4)
            p.drawLine(QPointF(4, y), QPointF(28, y));
        p.setPen(QPen(QColor(0xe8, 0xa0, 0xa0), 1.0 / unit));
        p.drawLine(QPointF(7, 3), QPointF(7, 29));
    }
    auto pen = [&](double angle, QColor body) {
        p.save();
        p.translate(16, 16);
        p.rotate(angle);
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawRect(QRectF(-2.5, -13, 5, 19));
        p.setBrush(QColor(0xf0, 0xd8, 0xa8));
        QPolygonF tip;
        tip << QPointF(-2.5, 6) << QPointF(2.5, 6) << QPointF(0, 12);
        p.drawPolygon(tip);
        p.setBrush(QColor(0x60, 0x10, 0x10));
        QPolygonF point;
        point << QPointF(-0.9, 10.2) << QPointF(0.9, 10.2) << QPointF(0, 12);
        p.drawPolygon(point);
        p.setBrush(QColor(0xff, 0xff, 0xff, 120));
        p.drawRect(QRectF(-1.8, -12, 1.2, 17));
        p.restore();
    };
    pen(-32, QColor(0xd0, 0x10, 0x18));
    pen(28, QColor(0xe8, 0x30, 0x30));
    p.end();
    return image;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_pictures OUTPUT_FOLDER [ICON_FOLDER]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = background().save(folder + "/background.jpg", "JPEG", 88)
              && icon(32).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither).save(folder + "/icon.png", "PNG");
    if (argc == 3) {
        const QString icons = QString::fromLocal8Bit(argv[2]);
        for (int size : {16, 32, 48, 64, 128, 256})
            ok = ok && icon(size).save(QStringLiteral("%1/corvelle-%2.png").arg(icons).arg(size), "PNG");
    }
    return ok ? 0 : 1;
}
