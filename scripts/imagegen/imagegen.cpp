// Draws the program's pictures (background, splash, program icon and the
// toolbar images in their enabled and disabled looks) into resources/.
// Build and run by hand when a picture changes:
//   g++ -std=c++20 -fPIC imagegen.cpp $(pkg-config --cflags --libs Qt6Gui) -o imagegen
//   QT_QPA_PLATFORM=offscreen ./imagegen ../../resources
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

// Paints a disc filling r, outlined 160% darker than c, with a white hub whose radii are a seventh
// of r's sides. The 56-pixel program icon gets a hub of radius 8. The brush is left white, so
// callers that draw more set their own.
void drawDisc(QPainter& p, QRectF r, QColor c) {
    p.setBrush(c);
    p.setPen(QPen(c.darker(160), 1));
    p.drawEllipse(r);
    p.setBrush(Qt::white);
    const QPointF centre = r.center();
    p.drawEllipse(centre, r.width() / 7, r.height() / 7);
}

void drawTape(QPainter& p, QRectF r, QColor c) {
    p.setBrush(c);
    p.setPen(QPen(c.darker(170), 1));
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(Qt::white);
    const qreal d = r.height() * 0.38;
    p.drawEllipse(QPointF(r.left() + r.width() * 0.3, r.center().y()), d / 2, d / 2);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.7, r.center().y()), d / 2, d / 2);
}

// Draws in fixed 16-pixel icon coordinates, with head and body both centred on x = 8, so callers
// move the figure with translate rather than with arguments.
void drawPerson(QPainter& p, QColor c) {
    p.setBrush(c);
    p.setPen(QPen(c.darker(170), 1));
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
}

using Icon = std::function<void(QPainter&, QColor)>;

// Each toolbar image is a 16×16 ARGB picture that starts fully transparent, so whatever draw
// leaves unpainted stays see-through. Antialiasing is set before draw runs, so every icon gets it.
QImage icon(const Icon& draw, QColor c) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, c);
    return img;
}

// Makes the disabled look: each pixel becomes a light grey between 128 and 213 at half its alpha,
// so transparent pixels stay transparent. The icon blue (40, 110, 180) has qGray 96, which gives
// grey 160.
QImage greyed(const QImage& img) {
    QImage out = img;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QColor c = out.pixelColor(x, y);
            const int g = 128 + qGray(c.rgb()) / 3;
            out.setPixelColor(x, y, QColor(g, g, g, c.alpha() / 2));
        }
    return out;
}

// Shared by the background and the splash, so every length is a fraction of size; the gradient
// runs top to bottom from deep to pale blue.
void background(QPainter& p, QSize size) {
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(28, 74, 120));
    sky.setColorAt(1, QColor(150, 190, 215));
    p.fillRect(QRect(QPoint(0, 0), size), sky);
    p.setRenderHint(QPainter::Antialiasing);
    // Shelves of discs and tapes along the bottom.
    const qreal shelfTop = size.height() * 0.72;
    // The shelf is the brown band below 72% of the height, which is from about 553 down on the
    // 768-high background.
    p.fillRect(QRectF(0, shelfTop, size.width(), size.height() - shelfTop), QColor(92, 64, 40));
    // Twenty-four items share the width less a 20-pixel margin on each side. On the 1024-wide
    // background each slot is 41 pixels and each item 35, leaving a 6-pixel gap.
    for (int i = 0; i < 24; ++i) {
        const qreal x = 20 + i * (size.width() - 40) / 24.0;
        const qreal w = (size.width() - 40) / 24.0 - 6;
        // Stepping the hue by 37 degrees keeps neighbours distinct. Indices 0, 3, …, 21 are the 8
        // discs, which stand square on the shelf. The other 16 are tapes whose 0.62w-high box ends
        // 0.08w above the shelf.
        const QColor c = QColor::fromHsv((i * 37) % 360, 110, 200);
        if (i % 3 == 0)
            drawDisc(p, QRectF(x, shelfTop - w, w, w), c);
        else
            drawTape(p, QRectF(x, shelfTop - w * 0.7, w, w * 0.62), c);
    }
    // No brush, so the rings are outlines and are not filled over the picture.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    // Faint concentric rings around a point 80% across and 25% down, with radii 60, 150, 240 and
    // onward while below the width. That gives 11 rings on the background and 3 on the splash.
    for (int r = 60; r < size.width(); r += 90)
        p.drawEllipse(QPointF(size.width() * 0.8, size.height() * 0.25), r, r);
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    // The output folder is the first argument, or else the current folder; every picture but the
    // background goes into its images subfolder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    // RGB32 has no alpha, which is enough because background covers every pixel; it is saved as
    // JPEG at quality 88.
    QImage back(1024, 768, QImage::Format_RGB32);
    {
        // Each painter lives in its own block, so painting has ended before the image is saved.
        QPainter p(&back);
        background(p, back.size());
    }
    back.save(out + QStringLiteral("/corvane.jpg"), "JPG", 88);

    QImage splash(306, 206, QImage::Format_RGB32);
    {
        QPainter p(&splash);
        background(p, splash.size());
    }
    splash.save(out + QStringLiteral("/images/splash.png"));

    // Only the program icon needs transparency, around its 56-pixel disc set 4 pixels in from each
    // edge.
    QImage program(64, 64, QImage::Format_ARGB32);
    program.fill(Qt::transparent);
    {
        QPainter p(&program);
        p.setRenderHint(QPainter::Antialiasing);
        drawDisc(p, QRectF(4, 4, 56, 56), QColor(40, 110, 180));
    }
    program.save(out + QStringLiteral("/images/program.png"));

    // An entry's position in this list is the number in its file names, tb<i>.png and tb<i>d.png.
    const QList<Icon> toolbar{
        // 0 login: a person with a green arrow in
        [](QPainter& p, QColor c) {
            drawPerson(p, c);
            p.setPen(QPen(QColor(30, 150, 60), 2));
            p.drawLine(QPointF(9, 12), QPointF(15, 12));
        },
        // 1 logout: a person with a red arrow out
        [](QPainter& p, QColor c) {
            drawPerson(p, c);
            p.setPen(QPen(QColor(200, 40, 40), 2));
            p.drawLine(QPointF(1, 12), QPointF(7, 12));
        },
        // 2 catalogue: a tape with a pencil
        [](QPainter& p, QColor c) {
            drawTape(p, QRectF(1, 4, 12, 8), c);
            p.setPen(QPen(QColor(200, 140, 20), 2));
            p.drawLine(QPointF(9, 15), QPointF(15, 9));
        },
        // 3 query: a disc under a magnifier
        [](QPainter& p, QColor c) {
            drawDisc(p, QRectF(1, 1, 11, 11), c);
            p.setPen(QPen(QColor(60, 60, 60), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(7, 7, 6, 6));
            p.drawLine(QPointF(12.5, 12.5), QPointF(15, 15));
        },
        // 4 users: two persons
        [](QPainter& p, QColor c) {
            // save and restore undo the first shift, so the second figure is placed from the
            // origin. The second translate needs no restore because the painter is dropped when
            // icon returns.
            p.save();
            p.translate(-3, 0);
            drawPerson(p, c.darker(130));
            p.restore();
            p.translate(3, 1);
            drawPerson(p, c);
        },
        // 5 about: an "i" in a circle
        [](QPainter& p, QColor c) {
            p.setBrush(c);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(1, 1, 14, 14));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(7, 3.5, 2.2, 2.2));
            p.drawRect(QRectF(7, 7, 2.2, 6));
        },
        // 6 calculator
        [](QPainter& p, QColor c) {
            p.setBrush(c);
            p.setPen(QPen(c.darker(170), 1));
            p.drawRoundedRect(QRectF(2.5, 0.5, 11, 15), 1.5, 1.5);
            p.setBrush(QColor(220, 240, 220));
            p.drawRect(QRectF(4, 2, 8, 3.5));
            p.setBrush(Qt::white);
            // Three rows of three keys with a 3-pixel pitch across and 2.8 down; the last row ends
            // at 14.4, inside the case bottom at 15.5.
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) p.drawRect(QRectF(4 + k * 3, 7 + r * 2.8, 2, 1.8));
        },
    };
    // One colour per toolbar entry, taken by the same index, so both lists must keep the same
    // length and order.
    const QList<QColor> colours{QColor(40, 110, 180), QColor(40, 110, 180), QColor(170, 70, 40),
                                QColor(40, 140, 160), QColor(70, 90, 170),  QColor(30, 100, 200),
                                QColor(90, 90, 100)};
    // Writes the enabled image and, with the suffix d, its greyed copy, both from the same
    // drawing.
    for (int i = 0; i < toolbar.size(); ++i) {
        const QImage img = icon(toolbar[i], colours[i]);
        img.save(out + QStringLiteral("/images/tb%1.png").arg(i));
        greyed(img).save(out + QStringLiteral("/images/tb%1d.png").arg(i));
    }
    return 0;
}
