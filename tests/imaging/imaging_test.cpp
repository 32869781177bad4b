/*
 * Checks how images are recognised, read, limited, shared across threads and stopped. Format is
 * sniffed from the leading bytes only, and a whole file is read with errors that name the path and
 * the reason. Oversized pixel counts claimed in PNG, JPEG and GIF headers are refused before
 * decoding. Concurrent decoding and encoding must match single-threaded results. A stop requested
 * in advance ends decoding, file reading, encoding and premultiplying with Stopped. Fixture,
 * Corpus, Refused, DecodeError and PngClaiming come from imaging_helpers.h.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/stop.h"
#include "hex.h"

#include "imaging_helpers.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using namespace veldrin::test;

// ---------------------------------------------------------------- sniffing and files

TEST(SniffFormat, BySignatureBytes) {
    // Each row pairs hex text with the format it must sniff as: PNG needs 4 signature bytes (3 are
    // Unknown), JPEG 3, and GIF 6 with version 87a or 89a only.
    const struct {
        const char* Bytes;
        ImageFormat Format;
    } cases[] = {
        {"89 50 4E 47 0D 0A 1A 0A 00", ImageFormat::Png},
        {"89 50 4E 47", ImageFormat::Png},  // the rest is left to libpng to diagnose
        {"89 50 4E", ImageFormat::Unknown},
        {"FF D8 FF E0", ImageFormat::Jpeg},
        {"FF D8 FF", ImageFormat::Jpeg},
        {"FF D8", ImageFormat::Unknown},
        {"47 49 46 38 37 61", ImageFormat::Gif},      // GIF87a
        {"47 49 46 38 39 61 01", ImageFormat::Gif},   // GIF89a
        {"47 49 46 38 38 61", ImageFormat::Unknown},  // GIF88a
        {"42 4D 36 00", ImageFormat::Unknown},        // BMP
        {"", ImageFormat::Unknown},
    };
    for (const auto& row : cases) {
        // The hex text is streamed into the failure message so a failing row names itself.
        EXPECT_EQ(SniffFormat(Hex(row.Bytes)), row.Format) << row.Bytes;
    }
}

// A text file and an empty file named .png get the same refusal, while a PNG named .gif still
// decodes.
TEST(SniffFormat, ContentDecidesNotTheName) {
    EXPECT_TRUE(Refused(Fixture("not_an_image.txt"), "not a PNG, JPEG or GIF image"));
    EXPECT_TRUE(Refused(Fixture("empty.png"), "not a PNG, JPEG or GIF image"));
    const RgbaImage image = DecodeFile(Fixture("png_named_as.gif"));
    // The four alpha values read back show the .gif file went through the PNG decoder.
    EXPECT_EQ(AlphaPlane(image), Hex("00 40 80 FF"));
}

TEST(ReadFileBytes, ReadsTheWholeFile) {
    const Bytes bytes = ReadFileBytes(Fixture("alpha_2x2.png"));
    // Equal to the size on disk, so nothing is cut short.
    EXPECT_EQ(bytes.size(), fs::file_size(Fixture("alpha_2x2.png")));
    EXPECT_EQ(SniffFormat(bytes), ImageFormat::Png);
    // An empty file yields empty bytes, not an error; refusing it is left to sniffing.
    EXPECT_TRUE(ReadFileBytes(Fixture("empty.png")).empty());
}

TEST(ReadFileBytes, ErrorsNameTheFileAndTheReason) {
    const fs::path missing = fs::path(VELDRIN_FIXTURE_DIR) / "no_such_file.png";
    try {
        ReadFileBytes(missing);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The message is "<path>: cannot read: " followed by the system's reason.
        EXPECT_EQ(std::string(e.what()), missing.string() + ": cannot read: No such file or directory");
    }
    try {
        // A directory cannot be read as a file; its reason text is left open, so only the prefix
        // is checked.
        ReadFileBytes(fs::path(VELDRIN_FIXTURE_DIR));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // rfind with position 0 returns 0 only when the message starts with the prefix.
        EXPECT_EQ(std::string(e.what()).rfind(std::string(VELDRIN_FIXTURE_DIR) + ": cannot read: ", 0), 0u);
    }
}

// ---------------------------------------------------------------- limits

TEST(ImageLimits, OversizedHeadersAreRefusedBeforeDecoding) {
    // Each claim is refused from the header alone: the pixel data cannot back it.
    EXPECT_EQ(DecodeError(PngClaiming(70000, 1), "big.png"), "big.png: 70000x1 px is larger than Veldrin accepts");
    // Both sides here are under 65536, yet their product is still refused.
    EXPECT_EQ(DecodeError(PngClaiming(30000, 30000), "big.png"),
              "big.png: 30000x30000 px is larger than Veldrin accepts");
    // One pixel wider than 16384 squared is already refused.
    EXPECT_EQ(DecodeError(PngClaiming(16385, 16384), "big.png"),
              "big.png: 16385x16384 px is larger than Veldrin accepts");
    // A zero side gets its own message rather than the size one.
    EXPECT_EQ(DecodeError(PngClaiming(0, 32), "flat.png"), "flat.png: image is 0x32 px, it has no pixels");
    // A side a JPEG cannot hold is refused before decoding, not by the encoder after it.
    EXPECT_EQ(DecodeError(PngClaiming(65501, 1), "wide.png"), "wide.png: 65501x1 px is larger than Veldrin accepts");
    // Within the limits the claim passes the check and fails on the missing pixel data.
    const std::string withinLimits = DecodeError(PngClaiming(65500, 1), "wide.png");
    // 65500 is not refused for size; it fails later because PngClaiming supplies no pixel data.
    EXPECT_EQ(withinLimits.find("larger than"), std::string::npos) << withinLimits;
    EXPECT_NE(withinLimits, "");

    // The JPEG check patches a real file's SOF0 header rather than building one.
    Bytes jpeg = ReadFileBytes(Corpus("jpeg/hopper.jpg"));
    const Bytes sofMarker = Hex("FF C0");
    const auto sof = std::search(jpeg.begin(), jpeg.end(), sofMarker.begin(), sofMarker.end());
    ASSERT_NE(sof, jpeg.end());
    const Bytes sixtyThousand = Hex("EA60 EA60");  // height and width 60000; libjpeg stops at 65500
    // Past FF C0 come a 2-byte length and a 1-byte precision, so offset 5 holds the height and
    // offset 7 the width, both big-endian.
    std::copy(sixtyThousand.begin(), sixtyThousand.end(), sof + 5);
    EXPECT_EQ(DecodeError(jpeg, "big.jpg"), "big.jpg: 60000x60000 px is larger than Veldrin accepts");

    Bytes gif = ReadFileBytes(Corpus("gif/hopper.gif"));
    // Bytes 6 to 9 of a GIF are the little-endian logical screen width and height.
    std::fill(gif.begin() + 6, gif.begin() + 10, 0xFF);  // logical screen 65535x65535
    EXPECT_EQ(DecodeError(gif, "big.gif"), "big.gif: 65535x65535 px is larger than Veldrin accepts");
    Bytes frame = ReadFileBytes(Fixture("clipped_frame.gif"));
    // Asserting the descriptor byte keeps the following offsets valid if the fixture changes.
    ASSERT_EQ(frame[27], 0x2C);                               // image descriptor
    // The descriptor holds left and top (2 bytes each) before width and height, so bytes 32 to 35
    // set the frame size.
    std::fill(frame.begin() + 32, frame.begin() + 36, 0xFF);  // frame 65535x65535 on the 4x2 screen
    EXPECT_EQ(DecodeError(frame, "frame.gif"), "frame.gif: frame of 65535x65535 px is larger than Veldrin accepts");
}

// ---------------------------------------------------------------- threads

TEST(ImagingThreads, DecodeAndEncodeConcurrently) {
    // One PNG, two JPEGs and one GIF, so every decoder runs on several threads at once.
    const std::vector<fs::path> files = {Corpus("pngsuite/basi6a16.png"), Corpus("jpeg/pil_sample_cmyk.jpg"),
                                         Corpus("jpeg/app13-multiple.jpg"), Corpus("gif/first_frame_transparency.gif")};
    std::vector<Bytes> expected;
    expected.reserve(files.size());
    for (const fs::path& file : files) {
        // Reference encodings are made on this thread before any worker starts.
        expected.push_back(EncodeJpeg(DecodeFile(file), 75, file.string()));
    }
    // One counter per thread, so no two threads write the same element.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // Threads start on different files and rotate: thread 1 in round 2 takes (1 + 2) %
                // 4 = file 3.
                const std::size_t which = (t + static_cast<std::size_t>(round)) % files.size();
                const RgbaImage image = DecodeFile(files[which]);
                // The bool comparison adds 1 for each encoding that differs from the reference.
                mismatches[t] += EncodeJpeg(image, 75, files[which].string()) != expected[which];
                // A bare six-byte GIF signature must still be refused while other threads decode,
                // which exercises the error path concurrently.
                mismatches[t] += DecodeError(Bytes{'G', 'I', 'F', '8', '9', 'a'}, "x.gif").empty();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// ---------------------------------------------------------------- stopping

// Once a stop is requested every step of preparing an image ends with
// Stopped (never an image, never an Error), whichever decoder it is in:
// libpng's row callback, interlaced passes included, giflib's lines, around
// TurboJPEG's calls, while a file is read or a pixel buffer cleared.
TEST(Stop, EveryStepOfAnImageEndsWithStopped) {
    // The stop is requested before any call, so each step must notice it at its first check.
    std::stop_source stop;
    stop.request_stop();
    for (const char* name : {"pngsuite/basn6a08.png", "pngsuite/basi4a16.png", "jpeg/hopper.jpg",
                             "jpeg/pil_sample_cmyk.jpg", "gif/hopper.gif", "gif/dispose_bgnd.gif"}) {
        const fs::path file = Corpus(name);
        const Bytes data = ReadFileBytes(file);
        EXPECT_THROW(DecodeImage(data, name, stop.get_token()), Stopped) << name;
        EXPECT_THROW(ReadImageFile(file, stop.get_token()), Stopped) << name;
        // A fresh source never requested passes, proving Stopped comes from the token and not from
        // the file.
        EXPECT_NO_THROW(DecodeImage(data, name, std::stop_source().get_token())) << name << ", no stop";
    }
    // Decoded without a token so the encode and premultiply steps have an image to be stopped on.
    RgbaImage image = DecodeFile(Corpus("pngsuite/basn6a08.png"));
    EXPECT_THROW(EncodeJpeg(image, 80, "basn6a08.png", stop.get_token()), Stopped);
    EXPECT_THROW(TakeAlphaAndPremultiply(image, stop.get_token()), Stopped);
}

}  // namespace
}  // namespace veldrin
