// One input through each reader the outside world feeds: an .ics file, a
// Maildir message, the native-messaging byte stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reader_fuzz {

void readCalendar(const uint8_t* data, size_t size);
void readMessage(const uint8_t* data, size_t size);
void readNativeMessages(const uint8_t* data, size_t size);

} // namespace reader_fuzz
