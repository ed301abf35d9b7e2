// Image list operations: placeholder until the list operations land.
