#pragma once

#include <exception>
#include <string>

namespace tarnwick {

class TMessageService;

// The message as shown: a point appended when the last character sorts after ".".
std::string ErrorReportText(const std::string& message);
// Shows an error that reached the event loop: engine errors with the warning
// icon, others with the error icon, the application title as caption.
void ReportException(std::exception_ptr error, const std::string& title, TMessageService& messages);

} // namespace tarnwick
