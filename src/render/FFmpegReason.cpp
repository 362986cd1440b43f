/*
 * Codes from -4095 to -1 are negated errno values worded by SystemReason. Any other code goes to
 * av_strerror.
 */
#include "FFmpegReason.h"

#include "SystemReason.h"

extern "C" {
#include <libavutil/error.h>
}

std::string FFmpegReason(int code)
{
    if (code < 0 && code > -4096)
        return SystemReason(-code);
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}
