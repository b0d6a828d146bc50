// Outputs of a run that could not be written, a picture or the record: each is reported
// where it failed, and the run ends with a status that says so.
#pragma once

void NoteOutputFailed();
bool OutputFailed();
