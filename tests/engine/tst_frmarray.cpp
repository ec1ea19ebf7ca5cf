/*
 * Tests FRMArray, a pool of fixed-size blocks into which video pictures or planar-float audio
 * frames are copied as queued entries with a time and a duration. A test first allocates blocks
 * (count and size), then pushes frames. Entries leave through popDue, dropOldest, trimBefore or
 * reset, and release hands a popped entry's block back to the free list. Each test checks the
 * shared counters: count, total queued duration in ms, drops, free blocks and head time. Synthetic
 * frames fill each plane with one value, so the stored order can be read back from the bytes.
 */
#include "frmarray.h"
#include "logcapture.h"
#include "syntheticframes.h"

#include <QtTest>

class TestFrmArray : public QObject
{
    Q_OBJECT

private:
    // A 64x32 4:2:0 picture with flat planes: luma 16, both chroma planes 128.
    static ff::FramePtr smallPicture()
    {
        const uint8_t values[3] = {16, 128, 128};
        return SyntheticFrames::picture(AV_PIX_FMT_YUV420P, 64, 32, values, 32);
    }
    // Luma rows at the luma stride, plus half as much again for the two quarter-size chroma
    // planes.
    static int pictureBytes(const AVFrame* f) { return f->height * f->linesize[0] * 3 / 2; }

    // A video pool holding pictures at the given times, 40 ms each.
    static void fill(FRMArray& pool, std::initializer_list<int64_t> times)
    {
        ff::FramePtr picture = smallPicture();
        // Blocks are allocated only on a pool's first fill, so a later fill queues into the same
        // ten blocks.
        if (pool.blockSize() == 0)
            pool.allocate(10, pictureBytes(picture.get()));
        for (int64_t t : times)
            QVERIFY(pool.push(picture.get(), t, 40.0));
    }

private slots:
    void growsByThreeWithOneWarning()
    {
        FRMArray pool(FRMArray::kVideo);
        ff::FramePtr picture = smallPicture();
        pool.allocate(10, pictureBytes(picture.get()));
        LogCapture log;
        for (int i = 0; i < 10; ++i)
            QVERIFY(pool.push(picture.get(), i * 40, 40.0));
        QCOMPARE(log.count("-- WARN: need additional memory blocks"), 0);
        QCOMPARE(pool.freeBlocks(), 0);

        // The eleventh push finds no free block, so the pool logs one warning and grows by three
        // blocks. One of them takes this picture and two stay free; the total is 11 × 40 = 440 ms.
        QVERIFY(pool.push(picture.get(), 400, 40.0));
        QCOMPARE(log.count("-- WARN: need additional memory blocks"), 1);
        QCOMPARE(pool.freeBlocks(), 2);
        QCOMPARE(pool.count(), 11);
        QCOMPARE(pool.total(), 440.0);
    }

    void popDueHonoursTheLimitToTheMillisecond()
    {
        FRMArray pool(FRMArray::kVideo);
        fill(pool, {100, 140});
        FrameEntry entry;
        // An entry is due when its time is at or below the limit: at 99 the head at 100 stays
        // queued, at 100 it is handed out.
        QVERIFY(!pool.popDue(entry, 99));
        QCOMPARE(pool.count(), 2);
        QVERIFY(pool.popDue(entry, 100));
        QCOMPARE(entry.time, int64_t(100));
        QCOMPARE(pool.total(), 40.0);
        QCOMPARE(pool.headTime(), int64_t(140));
        // The entry at 140 still holds a block and the released one comes back, so 10 - 1 = 9 are
        // free.
        pool.release(entry);
        QVERIFY(!entry.data);
        QCOMPARE(pool.freeBlocks(), 9);
    }

    // The total is what the pacer compares with its minimum fill: after any history, the
    // pictures queued must add up to the same figure, not to one off by rounding.
    void totalIsTheSumOfWhatIsQueued_data()
    {
        QTest::addColumn<double>("duration");
        QTest::newRow("30 fps") << 1000.0 / 30;
        QTest::newRow("60 fps") << 1000.0 / 60;
        QTest::newRow("24 fps") << 1000.0 / 24;
    }

    void totalIsTheSumOfWhatIsQueued()
    {
        QFETCH(double, duration);
        FRMArray pool(FRMArray::kVideo);
        ff::FramePtr picture = smallPicture();
        pool.allocate(20, pictureBytes(picture.get()));
        int64_t time = 0;
        for (int i = 0; i < 3; ++i)
            QVERIFY(pool.push(picture.get(), time++, duration));
        const double threeQueued = pool.total();
        // The level rises and falls as the decoder runs ahead and the sender catches up.
        FrameEntry entry;
        for (int round = 1; round <= 100; ++round) {
            // Bursts of 1 to 12 keep at most 15 entries queued, within the 20 blocks, so the pool
            // never grows here.
            const int burst = 1 + round % 12;
            for (int i = 0; i < burst; ++i)
                QVERIFY(pool.push(picture.get(), time++, duration));
            for (int i = 0; i < burst; ++i) {
                // Even steps drop the oldest entry and odd steps pop one; popDue cannot fail, as
                // time has passed every queued entry.
                QVERIFY(i % 2 ? pool.popDue(entry, time) : pool.dropOldest());
                pool.release(entry);
            }
            // The check is an exact ==; the message prints 17 significant digits, enough to tell
            // any two doubles apart.
            QVERIFY2(pool.total() == threeQueued,
                     qPrintable(QString("%1 instead of %2 after round %3")
                                    .arg(pool.total(), 0, 'g', 17).arg(threeQueued, 0, 'g', 17).arg(round)));
        }
    }

    void headTimeOfEmptyPoolIsLargest()
    {
        FRMArray pool(FRMArray::kAudio);
        // The empty head equals the largest limit, yet popDue still refuses at that limit, so an
        // empty pool is never taken for a due one.
        QCOMPARE(pool.headTime(), std::numeric_limits<int64_t>::max());
        FrameEntry entry;
        QVERIFY(!pool.popDue(entry, std::numeric_limits<int64_t>::max()));
        QVERIFY(!pool.dropOldest());
    }

    void dropAccounting_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("drops");
        QTest::addColumn<double>("total");
        QTest::newRow("reset counts every entry") << "reset" << 5 << 5 << 0.0;
        QTest::newRow("trim without counting") << "trim" << 3 << 0 << 80.0;
        QTest::newRow("trim counting") << "trimCounted" << 3 << 3 << 80.0;
        QTest::newRow("drop oldest") << "dropOldest" << 1 << 1 << 160.0;
    }

    void dropAccounting()
    {
        QFETCH(QString, operation);
        QFETCH(int, removed);
        QFETCH(int, drops);
        QFETCH(double, total);
        FRMArray pool(FRMArray::kVideo);
        fill(pool, {0, 40, 80, 120, 160});

        // trimBefore(120) removes 0, 40 and 80, leaving 120 and 160 for 80 ms, and its flag
        // decides whether they count as drops. dropOldest removes only the entry at 0, leaving 160
        // ms.
        if (operation == "reset")
            pool.reset();
        else if (operation == "trim")
            QCOMPARE(pool.trimBefore(120, false), removed);
        else if (operation == "trimCounted")
            QCOMPARE(pool.trimBefore(120, true), removed);
        else
            QVERIFY(pool.dropOldest());

        QCOMPARE(pool.count(), 5 - removed);
        QCOMPARE(pool.drops(), int64_t(drops));
        QCOMPARE(pool.total(), total);
        QCOMPARE(pool.freeBlocks(), 5 + removed);
    }

    void storesStereoAacFrameAsPlanarFloat()
    {
        FRMArray pool(FRMArray::kAudio);
        pool.allocate(10, 163840);
        ff::FramePtr frame = SyntheticFrames::audio(AV_SAMPLE_FMT_FLTP, 2, 1024, 48000);
        // The duration passed is 0.0; the entry's duration comes from the frame itself: 1024
        // samples at 48000 Hz is 21.333 ms.
        QVERIFY(pool.push(frame.get(), 7, 0.0));

        FrameEntry entry;
        QVERIFY(pool.popDue(entry, 7));
        // 2 channels × 1024 samples × 4-byte floats = 8192 bytes.
        QCOMPARE(entry.size, 8192);
        QCOMPARE(qRound(entry.duration * 1000), 21333);
        QCOMPARE(entry.sampleRate, 48000);
        QCOMPARE(entry.channels, 2);
        QCOMPARE(entry.samples, 1024);
        const auto* samples = reinterpret_cast<const float*>(entry.data.get());
        // The layout is planar: channel one's 1024 samples come first, then channel two's, as the
        // synthetic 1.0 and 2.0 show.
        QCOMPARE(samples[0], 1.0f);
        QCOMPARE(samples[1023], 1.0f);
        QCOMPARE(samples[1024], 2.0f);
        QCOMPARE(samples[2047], 2.0f);
        pool.release(entry);
    }

    // A frame that would overrun its block is refused and counted, never copied.
    void refusesFramesLargerThanTheirBlock_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("blockSize");
        QTest::newRow("picture after a size change") << FRMArray::kVideo << 1000;
        QTest::newRow("audio over 163840 bytes") << FRMArray::kAudio << 163840;
    }

    void refusesFramesLargerThanTheirBlock()
    {
        QFETCH(int, kind);
        QFETCH(int, blockSize);
        FRMArray pool(kind);
        pool.allocate(2, blockSize);
        // The 64x32 4:2:0 picture needs at least 3072 bytes, more than 1000; eight channels of
        // 8192 float samples need 262144 bytes, more than 163840.
        ff::FramePtr frame = kind == FRMArray::kVideo ? smallPicture()
                                                      : SyntheticFrames::audio(AV_SAMPLE_FMT_FLTP, 8, 8192, 48000);
        QVERIFY(!pool.push(frame.get(), 0, 40.0));
        QCOMPARE(pool.count(), 0);
        QCOMPARE(pool.drops(), int64_t(1));
        // The refused frame takes no block: both stay free and only the drop counter moves.
        QCOMPARE(pool.freeBlocks(), 2);
    }

    void refusesAudioThatIsNotPlanarFloat()
    {
        FRMArray pool(FRMArray::kAudio);
        pool.allocate(1, 163840);
        ff::FramePtr frame = SyntheticFrames::audio(AV_SAMPLE_FMT_S16P, 2, 1024, 48000);
        // Planar 16-bit audio is refused even with room to spare, and it is counted as a drop.
        QVERIFY(!pool.push(frame.get(), 0, 0.0));
        QCOMPARE(pool.drops(), int64_t(1));
    }

    // A publisher that changes its picture size or layout: each entry carries its own picture's
    // geometry in a block made for that size, and a block of the old size goes once it is back.
    void blocksFollowANewPictureSize_data()
    {
        QTest::addColumn<int>("firstFormat");
        QTest::addColumn<QSize>("firstSize");
        QTest::addColumn<int>("secondFormat");
        QTest::addColumn<QSize>("secondSize");
        QTest::newRow("larger") << int(AV_PIX_FMT_YUV420P) << QSize(64, 32) << int(AV_PIX_FMT_YUV420P) << QSize(200, 100);
        QTest::newRow("smaller") << int(AV_PIX_FMT_YUV420P) << QSize(200, 100) << int(AV_PIX_FMT_YUV420P) << QSize(64, 32);
        QTest::newRow("to UYVY") << int(AV_PIX_FMT_NV12) << QSize(64, 32) << int(AV_PIX_FMT_UYVY422) << QSize(64, 32);
        QTest::newRow("same bytes, other shape") << int(AV_PIX_FMT_YUV420P) << QSize(128, 32) << int(AV_PIX_FMT_YUV420P) << QSize(64, 64);
    }

    void blocksFollowANewPictureSize()
    {
        QFETCH(int, firstFormat);
        QFETCH(QSize, firstSize);
        QFETCH(int, secondFormat);
        QFETCH(QSize, secondSize);
        const uint8_t values[3] = {0x10, 0x20, 0x30};
        const ff::FramePtr pictures[2] = {
            SyntheticFrames::picture(AVPixelFormat(firstFormat), firstSize.width(), firstSize.height(), values, 32),
            SyntheticFrames::picture(AVPixelFormat(secondFormat), secondSize.width(), secondSize.height(), values, 32)};
        // UYVY keeps everything in one plane whose stride already covers two bytes a pixel, while
        // the 4:2:0 layouts add half again for chroma.
        const auto bytes = [](const AVFrame* f) {
            const int luma = f->height * f->linesize[0];
            return f->format == AV_PIX_FMT_UYVY422 ? luma : luma * 3 / 2;
        };
        const int blockSizes[2] = {bytes(pictures[0].get()), bytes(pictures[1].get())};
        const bool sameSize = blockSizes[0] == blockSizes[1];

        FRMArray pool(FRMArray::kVideo);
        pool.allocate(4, blockSizes[0]);
        QVERIFY(pool.push(pictures[0].get(), 0, 40.0));
        // This reallocation happens while the first picture is still queued. The free list becomes
        // four blocks of the new size, replacing the three left rather than adding to them, and
        // the queued entry keeps its old block.
        pool.allocate(4, blockSizes[1]);
        QCOMPARE(pool.blockSize(), blockSizes[1]);
        QCOMPARE(pool.freeBlocks(), 4);
        QVERIFY(pool.push(pictures[1].get(), 40, 40.0));
        QCOMPARE(pool.drops(), int64_t(0));

        for (int i = 0; i < 2; ++i) {
            const AVFrame* picture = pictures[i].get();
            FrameEntry entry;
            // A limit of 40 covers both entries, and they come out oldest first.
            QVERIFY(pool.popDue(entry, 40));
            QCOMPARE(entry.picture.width, picture->width);
            QCOMPARE(entry.picture.height, picture->height);
            QCOMPARE(entry.picture.lineStride, picture->linesize[0]);
            QCOMPARE(int(entry.picture.layout), picture->format);
            QCOMPARE(entry.capacity, blockSizes[i]);
            QCOMPARE(entry.size, blockSizes[i]);
            const int freeBefore = pool.freeBlocks();
            pool.release(entry);
            // A released block is kept only at the pool's current size: the second picture's
            // always, the first's only when both byte counts match, as the "same bytes" row
            // intends.
            QCOMPARE(pool.freeBlocks(), freeBefore + (i == 1 || sameSize ? 1 : 0));
        }
        QCOMPARE(pool.drops(), int64_t(0));
    }

    // Blocks that come back from elsewhere (the output's ring) are kept only at the pool's size.
    void keepsOnlyBlocksOfItsSize_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("kept");
        QTest::newRow("pool's size") << 1000 << 1;
        QTest::newRow("smaller") << 999 << 0;
        QTest::newRow("larger") << 1001 << 0;
    }

    void keepsOnlyBlocksOfItsSize()
    {
        QFETCH(int, capacity);
        QFETCH(int, kept);
        FRMArray pool(FRMArray::kVideo);
        pool.allocate(2, 1000);
        FrameEntry entry;
        // A foreign block, as one given back from the output's ring would be, with the capacity
        // under test.
        entry.data.reset(new uint8_t[size_t(capacity)]);
        entry.capacity = capacity;
        pool.release(entry);
        QVERIFY(!entry.data);
        QCOMPARE(pool.freeBlocks(), 2 + kept);
    }

    // Planar 4:2:0 is stored as Y, then V, then U; NV12 as Y then its interleaved chroma.
    void storesPlanesInSendingOrder_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("expectedOrder");
        QTest::newRow("yuv420p as YV12") << int(AV_PIX_FMT_YUV420P) << QByteArray("\x10\x30\x20", 3);
        QTest::newRow("nv12") << int(AV_PIX_FMT_NV12) << QByteArray("\x10\x20", 2);
        QTest::newRow("uyvy") << int(AV_PIX_FMT_UYVY422) << QByteArray("\x10", 1);
    }

    void storesPlanesInSendingOrder()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, expectedOrder);
        const uint8_t values[3] = {0x10, 0x20, 0x30};
        // Y is 0x10, U 0x20 and V 0x30, so YV12 order reads 10, 30, 20 and NV12 reads 10, 20.
        ff::FramePtr picture = SyntheticFrames::picture(AVPixelFormat(format), 64, 32, values, 32);
        const int h = picture->height;
        const int lumaBytes = h * picture->linesize[0];
        FRMArray pool(FRMArray::kVideo);
        // Twice the luma bytes is room for each layout here: 4:2:0 needs 1.5 times the luma bytes
        // and UYVY needs them once.
        pool.allocate(1, lumaBytes * 2);
        QVERIFY(pool.push(picture.get(), 0, 40.0));

        FrameEntry entry;
        QVERIFY(pool.popDue(entry, 0));
        QByteArray stored(reinterpret_cast<const char*>(entry.data.get()), entry.size);
        // Each plane as a run of its own value, in storage order.
        QByteArray order;
        // Collapsing runs of equal bytes turns Y…Y V…V U…U into three bytes, whereas interleaved
        // or padded planes would leave more.
        for (char c : stored) {
            if (order.isEmpty() || order.back() != c)
                order.append(c);
        }
        QCOMPARE(order, expectedOrder);
        // Exactly the luma bytes hold 0x10, so no other plane or padding repeats the luma value.
        QCOMPARE(stored.count(char(0x10)), lumaBytes);
        pool.release(entry);
    }
};

QTEST_GUILESS_MAIN(TestFrmArray)
#include "tst_frmarray.moc"
