// SPDX-License-Identifier: MIT
// The pictures decoded ahead of the window: each is handed out once and exactly as the box would decode it, an
// animation is left to its box, and a box shows the same whether its picture was decoded ahead or by itself.
#include "asset_store.h"
#include "warm_up.h"
#include "widgets/picture_box.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

using namespace app;

namespace {

QImage decodedDirectly(const assets::EmbeddedBlob* blob)
{
    return QImage::fromData(assets::blobBytes(blob), assets::blobLength(blob));
}

std::vector<const assets::EmbeddedBlob*> slideshow()
{
    std::vector<const assets::EmbeddedBlob*> pictures;
    for (int n = 1; n <= 21; ++n)
        pictures.push_back(assets::slideshowPicture(n));
    return pictures;
}

} // namespace

class WarmUpTest : public QObject {
    Q_OBJECT
private slots:
    void handsOutEachStillPictureOnce();
    void takenWhileTheThreadDecodes();
    void laterPrefetchOutlivesAnEarlierOne();
    void boxShowsTheSameEitherWay();
};

void WarmUpTest::handsOutEachStillPictureOnce()
{
    const assets::EmbeddedBlob* icon = assets::programIcon();
    const assets::EmbeddedBlob* badge = assets::windowPicture("图片框8"); // an animated GIF
    const assets::EmbeddedBlob* banner = assets::windowPicture("图片框1");
    const assets::EmbeddedBlob* notGiven = assets::slideshowPicture(3);
    {
        const PicturePrefetch prefetch({icon, badge, banner});
        QTRY_VERIFY(prefetch.finished()); // every answer below is the one of a decoded picture
        const std::optional<QImage> first = PicturePrefetch::take(icon);
        QVERIFY(first);
        QCOMPARE(*first, decodedDirectly(icon));
        QVERIFY(!PicturePrefetch::take(icon)); // once only
        QVERIFY(!PicturePrefetch::take(badge));
        QVERIFY(!PicturePrefetch::take(notGiven));
        QVERIFY(!PicturePrefetch::take(nullptr));
    }
    QVERIFY(!PicturePrefetch::take(banner)); // the prefetch is gone
}

void WarmUpTest::takenWhileTheThreadDecodes()
{
    // Taken in the opposite order at once: each either comes decoded, or not at all when the thread had not begun it.
    const std::vector<const assets::EmbeddedBlob*> pictures = slideshow();
    for (int round = 0; round < 5; ++round) {
        const PicturePrefetch prefetch(pictures);
        for (auto it = pictures.rbegin(); it != pictures.rend(); ++it)
            if (const std::optional<QImage> image = PicturePrefetch::take(*it))
                QCOMPARE(*image, decodedDirectly(*it));
    }
    const PicturePrefetch leftUntaken(pictures); // destroyed while it may still be decoding
}

void WarmUpTest::laterPrefetchOutlivesAnEarlierOne()
{
    const assets::EmbeddedBlob* icon = assets::programIcon();
    auto earlier = std::make_unique<PicturePrefetch>(std::vector{assets::slideshowPicture(1)});
    const PicturePrefetch later({icon});
    earlier.reset();
    QTRY_VERIFY(later.finished());
    const std::optional<QImage> image = PicturePrefetch::take(icon);
    QVERIFY(image);
    QCOMPARE(*image, decodedDirectly(icon));
}

void WarmUpTest::boxShowsTheSameEitherWay()
{
    const assets::EmbeddedBlob* qrCode = assets::windowPicture("图片框2");
    auto shown = [qrCode] {
        PictureBox box;
        box.resize(110, 110);
        box.setPicture(qrCode);
        box.show();
        return box.grab().toImage();
    };
    const QImage byItself = shown();
    const PicturePrefetch prefetch({qrCode});
    QTRY_VERIFY(prefetch.finished());
    QCOMPARE(shown(), byItself);
    QVERIFY(!PicturePrefetch::take(qrCode)); // the box took it
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    WarmUpTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "warm_up_test.moc"
