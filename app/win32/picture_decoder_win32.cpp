// SPDX-License-Identifier: MIT
#include "picture_decoder_win32.h"

#include <windows.h>

#include <propidl.h>
#include <wincodec.h>
#include <wrl/client.h>

namespace app::win32 {

namespace {

using Microsoft::WRL::ComPtr;

// An unsigned GIF metadata field (they are VT_UI1 or VT_UI2), or `otherwise` when the reader lacks it.
int metadataNumber(IWICMetadataQueryReader* reader, const wchar_t* name, int otherwise)
{
    // A null reader gives the default.
    if (!reader)
        return otherwise;
    PROPVARIANT value;
    PropVariantInit(&value);
    int number = otherwise;
    // Only 8-bit and 16-bit unsigned values are used; any other type leaves the default.
    if (SUCCEEDED(reader->GetMetadataByName(name, &value))) {
        if (value.vt == VT_UI2)
            number = value.uiVal;
        else if (value.vt == VT_UI1)
            number = value.bVal;
    }
    // The PROPVARIANT is cleared whatever type GetMetadataByName filled in.
    PropVariantClear(&value);
    return number;
}

bool readFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* source, GifFrame& frame)
{
    UINT width = 0;
    UINT height = 0;
    ComPtr<IWICFormatConverter> converter;
    // Frames with a zero width or height are refused along with any failed call.
    if (FAILED(source->GetSize(&width, &height)) || width == 0 || height == 0 ||
        FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    // Sized to width times height pixels, so CopyPixels with a stride of width * 4 fills it
    // exactly.
    frame.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return SUCCEEDED(
        converter->CopyPixels(nullptr, width * 4, width * height * 4, reinterpret_cast<BYTE*>(frame.pixels.data())));
}

} // namespace

DecodedPicture decodePicture(std::span<const unsigned char> fileImage)
{
    DecodedPicture picture;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    UINT count = 0;
    // Any failure returns a picture with no frames, which the box paints as plain background.
    if (fileImage.empty() ||
        FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateStream(&stream)) ||
        FAILED(
            stream->InitializeFromMemory(const_cast<BYTE*>(fileImage.data()), static_cast<DWORD>(fileImage.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrameCount(&count)) || count == 0)
        return picture;

    // A GIF's frames are patches of its logical screen; any other file has one frame that is the whole picture.
    ComPtr<IWICMetadataQueryReader> screen;
    // When a file lacks the logical screen fields, metadataNumber falls back to its defaults
    // below.
    decoder->GetMetadataQueryReader(&screen);
    std::vector<GifFrame> frames;
    std::vector<int> delays;
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IWICBitmapFrameDecode> source;
        GifFrame frame;
        // A frame that cannot be read ends the loop; the frames read so far are kept.
        if (FAILED(decoder->GetFrame(i, &source)) || !readFrame(factory.Get(), source.Get(), frame))
            break;
        ComPtr<IWICMetadataQueryReader> meta;
        source->GetMetadataQueryReader(&meta);
        frame.left = metadataNumber(meta.Get(), L"/imgdesc/Left", 0);
        frame.top = metadataNumber(meta.Get(), L"/imgdesc/Top", 0);
        // Disposal 2 and 3 map to the two restore modes; 0, 1, a missing field and any other value
        // keep the frame.
        const int disposal = metadataNumber(meta.Get(), L"/grctlext/Disposal", 1);
        frame.disposal = disposal == 2   ? Disposal::RestoreBackground
                         : disposal == 3 ? Disposal::RestorePrevious
                                         : Disposal::Keep;
        // A missing delay counts as 10 before frameDelayMs turns it into milliseconds.
        delays.push_back(frameDelayMs(metadataNumber(meta.Get(), L"/grctlext/Delay", 10)));
        frames.push_back(std::move(frame));
    }
    if (frames.empty())
        return picture;
    // The logical screen size for GIFs; otherwise the first frame's own size.
    picture.width = metadataNumber(screen.Get(), L"/logscrdesc/Width", frames.front().width);
    picture.height = metadataNumber(screen.Get(), L"/logscrdesc/Height", frames.front().height);
    picture.frames = composeFrames(picture.width, picture.height, frames);
    picture.delaysMs = std::move(delays);
    // Keeps exactly one delay per composed frame, trimming extras or padding with zero.
    picture.delaysMs.resize(picture.frames.size());
    return picture;
}

} // namespace app::win32
