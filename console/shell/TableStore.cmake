# Sources of the table store and its XML data packets.
