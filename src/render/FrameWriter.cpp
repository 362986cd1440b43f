/*
 * Builds the writer for an output from its kind; the video and stream writers are opened here and
 * may fail, filling error.
 */
#include "FrameWriter.h"

#include "PngWriter.h"
#include "StreamWriter.h"
#include "VideoWriter.h"

std::unique_ptr<FrameWriter> FrameWriter::Create(const OutputPath& output, const FrameFormat& format,
                                                 std::string& error)
{
    switch (output.kind) {
    case OutputKind::LastFramePng:
    case OutputKind::PngSequence:
        return std::make_unique<PngWriter>(output, format);
    case OutputKind::H264:
    case OutputKind::ProRes:
        return VideoWriter::Open(output, format, error);
    case OutputKind::Stream:
        return StreamWriter::Open(format, format.streamOut, error);
    case OutputKind::Unknown:
        break;
    }
    // Only an Unknown kind reaches this, reported with the output's path and the problem recorded
    // for it.
    error = output.path + ": " + output.problem;
    return nullptr;
}
