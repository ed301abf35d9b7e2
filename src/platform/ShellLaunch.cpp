// Shell launch: placeholder until the shell launch lands.
