/*
 * Every call is logged, and each dialog or question takes its answer from the front of a queue, so
 * answers are given in the order they were queued. openFile and saveFile share fileRequests and
 * fileAnswers, so one queue serves both in call order, and a queued nullopt acts like an empty
 * queue. askToSave and askToReplace both log into questions but take their answers from separate
 * queues.
 */
#include "RecordingServices.h"

#include "FontFamilies.h"

void RecordingServices::messageBox(const std::string& text, const std::string& caption)
{
    messages.push_back({text, caption});
}

std::optional<std::string> RecordingServices::openFile(const std::string& defaultExtension,
                                                       const std::string& initialName, const std::string& filter)
{
    // The request is logged even when no answer is queued, so a test can check the dialog was
    // offered.
    fileRequests.push_back({defaultExtension, initialName, filter});
    if (fileAnswers.empty())
        return std::nullopt;
    std::optional<std::string> answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

std::optional<std::string> RecordingServices::saveFile(const std::string& defaultExtension,
                                                       const std::string& initialName, const std::string& filter)
{
    fileRequests.push_back({defaultExtension, initialName, filter});
    if (fileAnswers.empty())
        return std::nullopt;
    std::optional<std::string> answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

std::vector<std::string> RecordingServices::fontFamilies()
{
    // Passes the real outline font list through, so font pickers show the installed faces.
    return OutlineFontFamilies();
}

SaveAnswer RecordingServices::askToSave(const std::string& text, const std::string& caption)
{
    questions.push_back({text, caption});
    if (saveAnswers.empty())
        return SaveAnswer::Cancel;
    const SaveAnswer answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

bool RecordingServices::askToReplace(const std::string& text, const std::string& caption)
{
    questions.push_back({text, caption});
    if (replaceAnswers.empty())
        return false;
    const bool answer = replaceAnswers.front();
    replaceAnswers.pop_front();
    return answer;
}
