#pragma once

namespace Ferolin {

class DataSet;

enum class ListAction { Edit, Delete };

// "Edytuj" and "Usuń" work on the current row of a list. An empty list has
// none: an edit would quietly start a new record and a delete would ask its
// question only to fail. When the list is empty (or not open) this says so in
// a message box and returns true, before any question; the handler then
// stops. Returns false when there is a row to work on.
bool refusedOnEmptyList(const DataSet *list, ListAction action);

} // namespace Ferolin
